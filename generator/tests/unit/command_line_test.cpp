/*
 * Unit tests that pin down how parse_command_line turns a list of words into a Command. A single
 * settings path gives Run, a lone --help or --version gives those kinds, and every other failure
 * gives Usage with an exact error text. Options may come before or after the path, either as two
 * words or joined with "=", and "--" ends option parsing so later words are taken as the path.
 * is_namespace_name is checked on its own and through --namespace.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace keltrop {
namespace {

TEST(CommandLine, Path) {
    const Command c = parse_command_line({"app.ini"});
    EXPECT_EQ(c.kind, Command::Run);
    EXPECT_EQ(c.path, "app.ini");
}

// An empty word still counts as the settings path, so the result is Run and not the "no settings
// file given" error that an empty list gives.
TEST(CommandLine, EmptyPathIsRun) {
    const Command c = parse_command_line({""});
    EXPECT_EQ(c.kind, Command::Run);
    EXPECT_EQ(c.path, "");
}

// These two kinds come only from a word standing alone; beside a path, --help is reported as an
// unknown option (see UsageErrors).
TEST(CommandLine, HelpAndVersion) {
    EXPECT_EQ(parse_command_line({"--help"}).kind, Command::Help);
    EXPECT_EQ(parse_command_line({"--version"}).kind, Command::Version);
}

// After "--" every word is a path even if it starts with a dash, and a lone "-" is a path without
// needing "--".
TEST(CommandLine, DoubleDashEndsOptions) {
    const Command c = parse_command_line({"--", "--help"});
    EXPECT_EQ(c.kind, Command::Run);
    EXPECT_EQ(c.path, "--help");
    EXPECT_EQ(parse_command_line({"--", "-x.ini"}).path, "-x.ini");
    EXPECT_EQ(parse_command_line({"-"}).path, "-");
}

TEST(CommandLine, Duplicates) {
    // Without the option, duplicates default to Error; after "=" only "first" and "last" are
    // accepted.
    EXPECT_EQ(parse_command_line({"a.ini"}).options.duplicates, Duplicates::Error);
    const Command first = parse_command_line({"--duplicates=first", "a.ini"});
    EXPECT_EQ(first.kind, Command::Run);
    EXPECT_EQ(first.options.duplicates, Duplicates::First);
    EXPECT_EQ(parse_command_line({"--duplicates=last", "--", "a.ini"}).options.duplicates,
              Duplicates::Last);
    EXPECT_EQ(parse_command_line({"--", "--duplicates=last"}).path, "--duplicates=last");
    EXPECT_EQ(parse_command_line({"--duplicates=all", "a.ini"}).error,
              "--duplicates takes \"first\" or \"last\", not \"all\"");
    // Unlike --output or --style, --duplicates has no two-word form, so the bare word is an
    // unknown option.
    EXPECT_EQ(parse_command_line({"--duplicates", "a.ini"}).error,
              "unknown option \"--duplicates\"");
}

TEST(CommandLine, UsageErrors) {
    EXPECT_EQ(parse_command_line({}).kind, Command::Usage);
    EXPECT_EQ(parse_command_line({}).error, "no settings file given");
    EXPECT_EQ(parse_command_line({"-x"}).error, "unknown option \"-x\"");
    EXPECT_EQ(parse_command_line({"--help", "a.ini"}).error, "unknown option \"--help\"");
    // The error gives the number of paths seen, here 2.
    EXPECT_EQ(parse_command_line({"a.ini", "b.ini"}).error, "one settings file only, not 2");
    EXPECT_EQ(parse_command_line({"--"}).error, "no settings file given");
    // An unknown option 5001 characters long must not be quoted whole: the message must stay under
    // 60 characters.
    EXPECT_LT(parse_command_line({"-" + std::string(5000, 'x')}).error.size(), 60u);
}

// One successful parse: the words, and the output, namespace, depfile, style and check they must
// set; every row also names a.ini as the path.
struct OptionCase {
    std::vector<std::string> args;
    std::string output, name_space, depfile;
    Style style;
    bool check;
};

TEST(CommandLine, Options) {
    // Defaults are empty strings, Cpp98 and no check; -o and --output are one option, a value may
    // hold spaces, and the word after -o is its value even when it starts with a dash.
    const OptionCase cases[] = {
        {{"a.ini"}, "", "", "", Style::Cpp98, false},
        {{"-o", "out/a.h", "a.ini"}, "out/a.h", "", "", Style::Cpp98, false},
        {{"a.ini", "--output", "x.h"}, "x.h", "", "", Style::Cpp98, false},
        {{"--output=x y.h", "a.ini"}, "x y.h", "", "", Style::Cpp98, false},
        {{"-o", "-dash.h", "--", "a.ini"}, "-dash.h", "", "", Style::Cpp98, false},
        {{"--namespace", "cfg::app", "a.ini"}, "", "cfg::app", "", Style::Cpp98, false},
        {{"--namespace=cfg", "a.ini"}, "", "cfg", "", Style::Cpp98, false},
        {{"--depfile", "a.h.d", "a.ini"}, "", "", "a.h.d", Style::Cpp98, false},
        {{"--style=c++17", "a.ini"}, "", "", "", Style::Cpp17, false},
        {{"--style", "c++98", "a.ini"}, "", "", "", Style::Cpp98, false},
        {{"--check", "a.ini"}, "", "", "", Style::Cpp98, true},
        {{"--check", "-o", "b.h", "--style=c++17", "--namespace", "x::y", "a.ini"},
         "b.h",
         "x::y",
         "",
         Style::Cpp17,
         true},
    };
    for (const OptionCase& c : cases) {
        const Command command = parse_command_line(c.args);
        // One loop covers every row, so each failure message prints the argument list to show
        // which row failed.
        const std::string shown = ::testing::PrintToString(c.args);
        // ASSERT ends the test on a failed parse and prints the parser's error; checking the
        // fields of a Usage result would only add noise.
        ASSERT_EQ(command.kind, Command::Run) << shown << ": " << command.error;
        EXPECT_EQ(command.path, "a.ini") << shown;
        EXPECT_EQ(command.output, c.output) << shown;
        EXPECT_EQ(command.name_space, c.name_space) << shown;
        EXPECT_EQ(command.depfile, c.depfile) << shown;
        EXPECT_EQ(command.style, c.style) << shown;
        EXPECT_EQ(command.check, c.check) << shown;
    }
}

TEST(CommandLine, OptionErrors) {
    // Each row pairs an argument list with the exact error it must give: a trailing option with no
    // value, an empty value, an option given twice, a joined short form such as -oa.h, and --check
    // with --depfile.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a.ini", "-o"}, "--output needs a value"},
        {{"--depfile"}, "--depfile needs a value"},
        {{"-o", "", "a.ini"}, "--output needs a value, not an empty one"},
        {{"--output=", "a.ini"}, "--output needs a value, not an empty one"},
        {{"-o", "a.h", "--output", "b.h", "a.ini"}, "--output given twice"},
        {{"--check", "--check", "a.ini"}, "--check given twice"},
        {{"--style=c++11", "a.ini"}, "unknown style \"c++11\"; use c++98 or c++17"},
        {{"--style=", "a.ini"}, "--style needs a value, not an empty one"},
        {{"--outputx", "a.ini"}, "unknown option \"--outputx\""},
        {{"-oa.h", "a.ini"}, "unknown option \"-oa.h\""},
        {{"--check", "--depfile", "a.d", "a.ini"}, "--check writes nothing, not even a --depfile"},
        {{"-o", "a.h"}, "no settings file given"},
    };
    for (const auto& [args, error] : cases) {
        const Command command = parse_command_line(args);
        EXPECT_EQ(command.kind, Command::Usage) << ::testing::PrintToString(args);
        EXPECT_EQ(command.error, error) << ::testing::PrintToString(args);
    }
}

TEST(CommandLine, NamespaceNames) {
    // Parts may use capitals and digits after the first character; a leading underscore is allowed
    // only in an inner part and only before a lower-case letter, and std is allowed as an inner
    // part.
    for (const char* good : {"cfg", "cfg::app", "a::b::c", "Cfg_2::x_", "app::_x", "app::std"}) {
        EXPECT_TRUE(is_namespace_name(good)) << good;
    }
    // Global-scope reservations hold only for the first part; keywords and "__" everywhere.
    for (const char* bad :
         {"", "::cfg", "cfg::", "cfg::::app", "cfg:app", "1cfg", "cfg::1x", "_cfg", "std", "posix",
          "a__b", "cfg::_X", "class", "cfg::and", "cfg::linux", "cfg-app", "cfg app", "x\x95"}) {
        EXPECT_FALSE(is_namespace_name(bad)) << bad;
    }
    // A name rejected by is_namespace_name makes --namespace a usage error that quotes the name.
    const Command c = parse_command_line({"--namespace", "cfg::class", "a.ini"});
    EXPECT_EQ(c.kind, Command::Usage);
    EXPECT_EQ(c.error, "bad namespace \"cfg::class\": give C++ identifiers joined by \"::\", "
                       "no keyword, no \"__\"");
}

} // namespace
} // namespace keltrop
