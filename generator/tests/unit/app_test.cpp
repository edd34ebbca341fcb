// Whole runs against real files in a fresh folder: what is written, what is left alone, and the
// report and exit status of each outcome.
#include "app.h"
#include "generate.h"
#include "header_digest.h"
#include "platform.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace keltrop {
namespace {

// Each test gets its own new folder under /tmp, made in SetUp and removed in TearDown. The helpers
// read and write files there by name and run the tool either in this process (generate, run) or in
// a forked child (run_in_child), so one test's files never meet another's.
class App : public ::testing::Test {
public:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template must be a writable array rather
        // than a string literal; dir_ then holds the created path.
        char templ[] = "/tmp/keltrop-app-XXXXXX";
        // A fatal failure in SetUp skips the test body, which would otherwise work in an empty
        // dir_.
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    // Removes the folder with everything a test left in it, including leftovers of runs that were
    // killed; the single quotes keep the path one shell word.
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Binary mode keeps the bytes as given, with no line ending changes; the temporary stream is
    // closed at the end of the statement, so the file is complete before the next call.
    void put(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // A missing file gives an empty string, as nothing can be copied from a stream that failed to
    // open; CheckWritesNothing counts on this for its missing case.
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sorted, without "." and "..", so the result can be compared with a literal Names list
    // whatever order readdir gives.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        DIR* d = opendir(dir_.c_str());
        while (dirent* e = readdir(d)) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") {
                names.push_back(e->d_name);
            }
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs the tool in this process with the settings path as its only argument.
    Outcome generate(const std::string& name) const { return run({path(name)}); }

    // The header `name` but for its last line, which must be a digest line: the core's bytes.
    std::string body(const std::string& name) const {
        const std::string header = get(name);
        // The search starts at size - 2 to step over the final newline, so it finds the newline
        // that ends the line before the last one. For "a\nb\n" (size 4), rfind('\n', 2) is 1, last
        // is 2, the body is "a\n" and the digest line is "b\n".
        const std::size_t end =
            header.size() >= 2 ? header.rfind('\n', header.size() - 2) : std::string::npos;
        // With no earlier newline the whole text is taken as the digest line and the body comes
        // back empty.
        const std::size_t last = end == std::string::npos ? 0 : end + 1;
        // Not fatal, so the test goes on; the line is printed when it does not have the digest
        // form.
        EXPECT_TRUE(is_digest_line(header.substr(last))) << header.substr(last);
        return header.substr(0, last);
    }
    static bool is_digest_line(const std::string& line) {
        // The version's dots are escaped so each matches only a dot; being static, the regex is
        // built once for all tests.
        static const std::regex form("// keltrop " +
                                     std::regex_replace(KELTROP_VERSION, std::regex("\\."), "\\.") +
                                     " digest [0-9a-f]{32}: [0-9]+ sections?, [0-9]+ constants?\n");
        // regex_match needs the whole line, newline included, to fit: 32 lowercase hex digits,
        // then counts in the singular or the plural.
        return std::regex_match(line, form);
    }

    // A run in a child process, with `before` called in the child first: whatever happens (a
    // FIFO that blocks, a signal), the test goes on. `status` is the exit status, or 128 + the
    // signal that ended the child, or -1 if it had to be killed after 20 seconds.
    struct Child {
        int status;
        std::string report;
    };
    // The run happens in the child; the parent reads its report and waits at most 20 seconds for
    // each piece of it.
    Child run_in_child(const std::string& name, const std::function<void()>& before = {}) const {
        int out[2];
        // The pipe carries the report from the child to the parent.
        EXPECT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(out[0]);
            if (before) {
                before();
            }
            // The report goes through the pipe because the child's memory is lost when it exits.
            const Outcome o = run({path(name)});
            const ssize_t written = write(out[1], o.report.data(), o.report.size());
            // _exit ends the child here, so the forked copy of the test neither goes on with the
            // test nor runs the fixture's TearDown, which would remove the folder; 99 marks a
            // report that did not get through whole.
            _exit(written == static_cast<ssize_t>(o.report.size()) ? o.status : 99);
        }
        // The parent must close its own write end, or read would never see the end of the pipe
        // while the parent itself still held a writer.
        close(out[1]);
        Child child{-1, std::string()};
        pollfd p{out[0], POLLIN, 0};
        char buffer[4096];
        bool hung = true;
        // poll returns 1 both when there is data and when the pipe is hung up; a 20-second wait
        // with nothing returns 0 and leaves hung set.
        while (poll(&p, 1, 20000) == 1) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            // A read of 0 means every write end is closed.
            if (n <= 0) {
                hung = false; // the child's end is closed: it has ended, or is ending
                break;
            }
            child.report.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        int status = 0;
        // A child that hangs is killed and reaped, so it leaves no zombie, and its status stays
        // -1.
        if (hung) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return child;
        }
        waitpid(pid, &status, 0);
        // As shells report it: a normal exit gives its code, a death by signal gives 128 plus the
        // signal number.
        child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return child;
    }

    // A settings file whose header takes a while to write (about 40 MB).
    void put_large(const std::string& name) const {
        std::string big;
        // The text comes to roughly 20 MiB, so reserving it up front spares repeated reallocation:
        // 2000 sections of 400 key lines each.
        big.reserve(20 << 20);
        for (int s = 0; s < 2000; ++s) {
            big += "[Section" + std::to_string(s) + "]\n";
            for (int k = 0; k < 400; ++k) {
                big +=
                    "key" + std::to_string(k) + " = \"\x01\x02\x03 " + std::to_string(k) + "\"\n";
            }
        }
        put(name, big);
    }

    std::string dir_;
};

using Names = std::vector<std::string>;

// The digest line that a run of app.ini with `settings` and these options gives for `body`.
std::string line_for(const std::string& settings, const std::string& body, std::size_t sections,
                     std::size_t constants, Style style = Style::Cpp98,
                     const std::string& name_space = "",
                     Duplicates duplicates = Duplicates::Error) {
    // The body is digested alone and then combined with a key made of the settings text, the names
    // "app.ini" and "app", the namespace, the style and the duplicates mode, so the expected line
    // holds only for a run with the same inputs.
    Digest digest;
    digest.add(body);
    return digest_line(
        start_digest(RunKey{settings, "app.ini", "app", name_space, style, duplicates}), digest,
        sections, constants);
}

// The header is named after the settings file and put in the same folder; one section and one
// constant are reported in the singular, and no other file is left.
TEST_F(App, WritesTheHeaderBeside) {
    put("app.ini", "[W]\nWidth = 640\n");
    const Outcome o = generate("app.ini");
    EXPECT_EQ(o.status, exit_ok);
    EXPECT_EQ(o.report, "app.ini -> app.h: 1 section, 1 constant\n");
    EXPECT_NE(get("app.h").find("static const int Width = 640;"), std::string::npos);
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
}

// Only the last extension is replaced ("a.b.cfg" gives "a.b.h"), and a name without one gets ".h"
// added; empty settings files are valid input.
TEST_F(App, HeaderNames) {
    put("a.b.cfg", "");
    put("settings", "");
    EXPECT_EQ(generate("a.b.cfg").status, exit_ok);
    EXPECT_EQ(generate("settings").status, exit_ok);
    EXPECT_EQ(files(), (Names{"a.b.cfg", "a.b.h", "settings", "settings.h"}));
}

TEST_F(App, UnchangedHeaderIsNotTouched) {
    put("app.ini", "k = 1\n");
    ASSERT_EQ(generate("app.ini").status, exit_ok);
    // Moving the modification time back to a fixed old value shows whether the second run wrote
    // the file again: it must not when the header would be the same.
    const utimbuf old{1000000000, 1000000000};
    ASSERT_EQ(utime(path("app.h").c_str(), &old), 0);
    const Outcome o = generate("app.ini");
    EXPECT_EQ(o.status, exit_ok);
    EXPECT_EQ(o.report, "app.ini -> app.h: 0 sections, 1 constant, unchanged\n");
    struct stat st;
    ASSERT_EQ(stat(path("app.h").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
}

// A changed value gives a new header with the new value, and no other file is left.
TEST_F(App, ChangedHeaderIsReplaced) {
    put("app.ini", "k = 1\n");
    ASSERT_EQ(generate("app.ini").status, exit_ok);
    put("app.ini", "k = 2\n");
    EXPECT_EQ(generate("app.ini").report, "app.ini -> app.h: 0 sections, 1 constant\n");
    EXPECT_NE(get("app.h").find("k = 2;"), std::string::npos);
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
}

TEST_F(App, SectionGivenAgainAfterOthers) {
    // Written from memory rather than as it is read: the same bytes either way.
    put("app.ini", "[A]\nx = 1\n[B]\ny = 2\n[A]\nz = 3\n");
    EXPECT_EQ(generate("app.ini").report, "app.ini -> app.h: 2 sections, 3 constants\n");
    // The expected header comes from the in-memory generator for the same text.
    const std::string header = keltrop::generate(get("app.ini"), "app.ini").header;
    EXPECT_EQ(body("app.h"), header);
    // Its digest line is over the bytes held and written.
    EXPECT_EQ(get("app.h"), header + line_for(get("app.ini"), header, 2, 3));
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
    // A second run finds the header it wrote and reports it unchanged.
    EXPECT_EQ(generate("app.ini").report, "app.ini -> app.h: 2 sections, 3 constants, unchanged\n");
    // Large enough to be looked through ahead of the reading (which then stops long before the
    // sections come back): each section in two halves, the second halves after all the first.
    std::string halves[2];
    // Each section is written as two halves of 20 keys each, with all first halves before any
    // second half, so every one of the 2000 sections comes back.
    for (int s = 0; s < 2000; ++s) {
        for (int half = 0; half < 2; ++half) {
            halves[half] += "[S" + std::to_string(s) + "]\n";
            for (int k = half * 20; k < half * 20 + 20; ++k) {
                halves[half] += "key" + std::to_string(k) + " = value " + std::to_string(s) + "\n";
            }
        }
    }
    put("app.ini", halves[0] + halves[1]);
    ASSERT_GT(get("app.ini").size(), std::size_t(1) << 20);
    // Each section is counted once though it is named twice: 2000 sections and 2000 × 40 = 80000
    // constants.
    EXPECT_EQ(generate("app.ini").report, "app.ini -> app.h: 2000 sections, 80000 constants\n");
    const std::string large = keltrop::generate(get("app.ini"), "app.ini").header;
    EXPECT_TRUE(same_text(body("app.h"), large));
    EXPECT_EQ(get("app.h"), large + line_for(get("app.ini"), large, 2000, 80000));
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
}

TEST_F(App, OldHeaderLongerShorterOrDifferentLate) {
    // Large enough for several chunks; each run leaves exactly the header of the last good input,
    // also when an error comes only after megabytes of header went to the temporary file.
    std::string big;
    // 40 sections of 2000 keys each, so the header fills several chunks.
    for (int s = 0; s < 40; ++s) {
        big += "[S" + std::to_string(s) + "]\n";
        for (int k = 0; k < 2000; ++k) {
            big += "k" + std::to_string(k) + " = " + std::to_string(s * k) + "\n";
        }
    }
    // substr(5) drops the leading "[S0]\n" (five bytes), so this input differs from big near its
    // very start: S0 gets an extra first key.
    const std::string changed_first = "[S0]\nfirst = 1\n" + big.substr(5);
    // A section that comes back after megabytes were sent makes the run start again, holding the
    // header (and its digest line is over that header alone).
    const std::string back_again = big + "[S0]\nback = 1\n";
    // The inputs alternate so that each run meets an older header that is longer, shorter or
    // different late or early, with failing inputs and repeated inputs in between.
    const std::vector<std::string> inputs = {big,
                                             big + "[Z]\nz = 1\n",
                                             big,
                                             "k = 1\n",
                                             big,
                                             big + "[S39]\nlast = 2\n",
                                             changed_first,
                                             changed_first + "[x\n",
                                             "[x\n",
                                             big,
                                             back_again,
                                             back_again,
                                             big};
    std::string good;
    for (const std::string& input : inputs) {
        put("app.ini", input);
        const Outcome o = generate("app.ini");
        // The inputs ending in "x\n" are the ones whose last line is the unclosed "[x"; they must
        // fail and leave the last good header as it was.
        if (input.size() >= 2 && input.compare(input.size() - 2, 2, "x\n") == 0) {
            EXPECT_EQ(o.status, exit_input_errors);
        } else {
            EXPECT_EQ(o.status, exit_ok) << o.report;
            const Generated g = keltrop::generate(input, "app.ini");
            // For good inputs the expected file is the in-memory header plus the digest line over
            // it, with that run's own counts.
            good = g.header + line_for(input, g.header, g.counts.sections, g.counts.constants);
        }
        // After every run, failed or not, the header on disk equals the last good one.
        EXPECT_TRUE(same_text(get("app.h"), good));
        EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
    }
}

// Without a --duplicates option a key given twice is an error; the report names the error count
// first and then each error with its line and column.
TEST_F(App, InputErrorsLeaveTheGoodHeader) {
    put("app.ini", "k = 1\n");
    ASSERT_EQ(generate("app.ini").status, exit_ok);
    const std::string good = get("app.h");
    put("app.ini", "k = 1\nk = 2\n");
    const Outcome o = generate("app.ini");
    EXPECT_EQ(o.status, exit_input_errors);
    EXPECT_EQ(o.report,
              "app.ini: 1 error, app.h not written\n"
              "app.ini:2:1: error: duplicate key \"k\" (first given at line 1); remove one, or "
              "use --duplicates=first|last\n");
    // The header from the earlier run keeps its bytes.
    EXPECT_EQ(get("app.h"), good);
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
}

TEST_F(App, WriteFailureLeavesNoTemporaryFile) {
    put("app.ini", "k = 1\n");
    // With a folder in the header's place, writing must fail.
    ASSERT_EQ(mkdir(path("app.h").c_str(), 0755), 0); // the header's place is taken by a folder
    const Outcome o = generate("app.ini");
    EXPECT_EQ(o.status, exit_failure);
    // The report must start with this text; rfind from position 0 returns 0 only for a prefix, and
    // the end is the system's reason.
    EXPECT_EQ(o.report.rfind("keltrop: error: cannot write \"" + path("app.h") + "\": ", 0), 0u)
        << o.report;
    // The folder holds only what it did before the run: no temporary file is left.
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
}

TEST_F(App, OnlyRegularFilesAreReadOrReplaced) {
    // None of these may block: each run is bounded, and a FIFO has no writer.
    const std::string not_a_file = "it is a device, a pipe or a socket, not a file";
    // Each case makes the trouble in a folder emptied just before; its report is compared in full.
    struct Case {
        const char* what;
        std::function<void(const App&)> make;
        std::string report; // after "keltrop: error: "
    };
    const Case cases[] = {
        {"FIFO as the settings file",
         [](const App& t) { ASSERT_EQ(mkfifo(t.path("app.ini").c_str(), 0644), 0); },
         "cannot read \"" + path("app.ini") + "\": " + not_a_file},
        {"a link to an endless device",
         [](const App& t) { ASSERT_EQ(symlink("/dev/zero", t.path("app.ini").c_str()), 0); },
         "cannot read \"" + path("app.ini") + "\": " + not_a_file},
        {"a file larger than the limit",
         [](const App& t) {
             t.put("app.ini", "k = 1\n");
             // truncate grows the file to one byte past the limit without writing that much data,
             // so only its size makes it too large.
             ASSERT_EQ(truncate(t.path("app.ini").c_str(),
                                static_cast<off_t>(platform::max_input_size) + 1),
                       0);
         },
         "cannot read \"" + path("app.ini") +
             "\": the file is larger than 256 MiB, the most "
             "keltrop reads"},
        {"FIFO where the header goes",
         [](const App& t) {
             t.put("app.ini", "k = 1\n");
             ASSERT_EQ(mkfifo(t.path("app.h").c_str(), 0644), 0);
         },
         "cannot write \"" + path("app.h") + "\": " + not_a_file},
        {"the header is a link to a device",
         [](const App& t) {
             t.put("app.ini", "k = 1\n");
             ASSERT_EQ(symlink("/dev/null", t.path("app.h").c_str()), 0);
         },
         "cannot write \"" + path("app.h") + "\": " + not_a_file},
        {"the header is a folder",
         [](const App& t) {
             t.put("app.ini", "k = 1\n");
             ASSERT_EQ(mkdir(t.path("app.h").c_str(), 0755), 0);
         },
         "cannot write \"" + path("app.h") + "\": it is a folder"},
    };
    // Each case runs in a child so that a run which blocks, as on a FIFO with no writer, cannot
    // stop the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The glob removes what the folder holds but keeps the folder itself.
        std::system(("rm -rf '" + dir_ + "'/*").c_str());
        c.make(*this);
        // Taken before the run: a refused run must leave the folder exactly as it found it.
        const std::vector<std::string> before = files();
        const Child child = run_in_child("app.ini");
        EXPECT_EQ(child.status, exit_failure);
        EXPECT_EQ(child.report, "keltrop: error: " + c.report + "\n");
        // Nothing is made, and the FIFO, link or folder is not replaced.
        EXPECT_EQ(files(), before);
    }
    // A device path as such.
    const Outcome o = run({"/dev/null"});
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report, "keltrop: error: cannot read \"/dev/null\": " + not_a_file + "\n");
}

TEST_F(App, ReplacingKeepsThePermissionBits) {
    // Each mode is set on the header between two runs whose headers differ, so the second run has
    // to replace the file.
    for (const mode_t mode : {0600, 0640, 0664, 0750}) {
        SCOPED_TRACE(mode);
        put("app.ini", "k = 1\n");
        ASSERT_EQ(generate("app.ini").status, exit_ok);
        ASSERT_EQ(chmod(path("app.h").c_str(), mode), 0);
        put("app.ini", "k = 2\n");
        ASSERT_EQ(generate("app.ini").status, exit_ok);
        struct stat st;
        ASSERT_EQ(stat(path("app.h").c_str(), &st), 0);
        // The mask keeps the permission bits together with the setuid, setgid and sticky bits, and
        // drops the file type bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_NE(get("app.h").find("k = 2;"), std::string::npos);
    }
}

TEST_F(App, ReadOnlyHeaderIsLeftAlone) {
    put("app.ini", "k = 1\n");
    ASSERT_EQ(generate("app.ini").status, exit_ok);
    // A read-only header that is still current is fine: the run reports it unchanged.
    ASSERT_EQ(chmod(path("app.h").c_str(), 0444), 0);
    const std::string good = get("app.h");
    EXPECT_EQ(generate("app.ini").report, "app.ini -> app.h: 0 sections, 1 constant, unchanged\n");
    put("app.ini", "k = 2\n");
    // A header that would change is refused, and the run fails rather than replace it.
    const Outcome o = generate("app.ini");
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report, "keltrop: error: cannot write \"" + path("app.h") +
                            "\": it is read-only; make it writable to have it replaced\n");
    EXPECT_EQ(get("app.h"), good);
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
    // Only its digest line would change: it stays as it is all the same.
    put("app.ini", "; a comment\n\nk = 1\n");
    EXPECT_EQ(generate("app.ini").report, "app.ini -> app.h: 0 sections, 1 constant, unchanged\n");
    EXPECT_EQ(get("app.h"), good);
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
}

TEST_F(App, HeaderWithItsDigestLineIsCurrentWithoutReading) {
    // A body that the settings file would never give, ended by the line that a run would compute
    // for it: the run trusts the line, and neither reads the settings file nor touches the header.
    const std::string settings = "[W]\nWidth = 640\n";
    put("app.ini", settings);
    const std::string made = "// made by hand\n";
    // The counts 7 and 9 are given only in this line; the report shows them, so it comes from the
    // line and not from parsing.
    const std::string header = made + line_for(settings, made, 7, 9);
    put("app.h", header);
    const utimbuf old{1000000000, 1000000000};
    ASSERT_EQ(utime(path("app.h").c_str(), &old), 0);
    Outcome o = run({"--depfile", path("app.d"), path("app.ini")});
    EXPECT_EQ(o.status, exit_ok);
    EXPECT_EQ(o.report, "app.ini -> app.h: 7 sections, 9 constants, unchanged\n");
    EXPECT_EQ(get("app.h"), header);
    struct stat st;
    ASSERT_EQ(stat(path("app.h").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    // The depfile is still written, naming the header and the settings file, though the settings
    // file was not parsed.
    EXPECT_EQ(get("app.d"), path("app.h") + ": " + path("app.ini") + "\n");
    // --check trusts the same line and reports the header as current.
    o = run({"--check", path("app.ini")});
    EXPECT_EQ(o.status, exit_ok);
    EXPECT_EQ(o.report, "app.ini -> app.h: current\n");
    EXPECT_EQ(files(), (Names{"app.d", "app.h", "app.ini"}));
}

TEST_F(App, DuplicatesModesAlwaysReadTheFile) {
    // Their notes cannot come from the header: even a line that would match is not trusted.
    const std::string settings = "k = 1\nk = 2\n";
    put("app.ini", settings);
    const struct {
        const char* option;
        Duplicates mode;
        const char* note;
        const char* kept;
    } cases[] = {
        {"--duplicates=first", Duplicates::First,
         "app.ini:2:1: note: duplicate key \"k\" dropped (first given at line 1)\n",
         "static const int k = 1;"},
        {"--duplicates=last", Duplicates::Last,
         "app.ini:1: note: duplicate key \"k\" dropped (given again at line 2)\n",
         "static const int k = 2;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string made = "// made by hand\n";
        // The digest line is computed for this mode and settings, so only the rule that these
        // modes always read the file keeps it from being trusted.
        put("app.h", made + line_for(settings, made, 0, 1, Style::Cpp98, "", c.mode));
        // The first run replaces the hand-made body; the second finds the header it wrote, reports
        // it unchanged, and still gives the note after the verdict.
        for (int again = 0; again < 2; ++again) {
            const Outcome o = run({c.option, path("app.ini")});
            EXPECT_EQ(o.status, exit_ok);
            EXPECT_EQ(o.report, std::string("app.ini -> app.h: 0 sections, 1 constant") +
                                    (again ? ", unchanged\n" : "\n") + c.note);
            EXPECT_NE(body("app.h").find(c.kept), std::string::npos);
        }
    }
}

TEST_F(App, AnythingElseIsReadAndWrittenAgain) {
    // From the header of a first run, each change gives a full run and a correct header, whose
    // new digest line is the one that the next run trusts. When the body stays the same, the
    // run says unchanged and the header keeps its time stamp, but gets the new line.
    const std::string settings = "[W]\nWidth = 640\n";
    using Change = std::function<void(App&, std::string & header)>;
    // rfind edits the last occurrence: for "1 constant", the version and "\n" that is the digest
    // line, for "640" the body's value.
    const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        const std::size_t at = text.rfind(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // The start of the last line; the search begins before the final newline.
    const auto last_line = [](const std::string& header) {
        return header.rfind('\n', header.size() - 2) + 1;
    };
    const struct {
        const char* what;
        Change change;
        bool unchanged;
        Style style;
        const char* name_space;
    } cases[] = {
        {"a value edited", [](App& t, std::string&) { t.put("app.ini", "[W]\nWidth = 641\n"); },
         false, Style::Cpp98, nullptr},
        {"a comment that the header does not carry",
         [](App& t, std::string&) { t.put("app.ini", "; for the reader\n\n[W]\nWidth = 640\n"); },
         true, Style::Cpp98, nullptr},
        {"another style", [](App&, std::string&) {}, false, Style::Cpp17, nullptr},
        {"another namespace", [](App&, std::string&) {}, false, Style::Cpp98, "cfg::app"},
        {"one byte of the body edited", [&](App&, std::string& h) { replace(h, "640", "64O"); },
         false, Style::Cpp98, nullptr},
        {"a digit of the digest changed",
         [&](App&, std::string& h) {
             // find gives the space before "digest", so +9 is the second hex digit of the digest;
             // it is flipped between '0' and '1' so it always changes.
             char& digit = h[h.find(" digest ", last_line(h)) + 9];
             // A wrong digest, wrong counts, another version or no digest line at all leave the
             // body correct, so those runs report unchanged and only the last line is written
             // again.
             digit = digit == '0' ? '1' : '0';
         },
         true, Style::Cpp98, nullptr},
        {"the counts changed",
         [&](App&, std::string& h) { replace(h, "1 constant", "2 constants"); }, true, Style::Cpp98,
         nullptr},
        {"another version", [&](App&, std::string& h) { replace(h, KELTROP_VERSION, "1.0.0.0"); },
         true, Style::Cpp98, nullptr},
        {"no digest line, as an older keltrop wrote it",
         [&](App&, std::string& h) { h.resize(last_line(h)); }, true, Style::Cpp98, nullptr},
        {"the last line cut short", [](App&, std::string& h) { h.pop_back(); }, false, Style::Cpp98,
         nullptr},
        {"the last line ending in CRLF", [&](App&, std::string& h) { replace(h, "\n", "\r\n"); },
         false, Style::Cpp98, nullptr},
        {"every line ending in CRLF",
         [](App&, std::string& h) { h = std::regex_replace(h, std::regex("\n"), "\r\n"); }, false,
         Style::Cpp98, nullptr},
        {"a long last line after it",
         [](App&, std::string& h) { h += std::string(5000, '/') + "\n"; }, false, Style::Cpp98,
         nullptr},
        {"a long last line in its place",
         [&](App&, std::string& h) {
             h = h.substr(0, last_line(h)) + std::string(5000, '/') + "\n";
         },
         false, Style::Cpp98, nullptr},
        {"only the digest line", [&](App&, std::string& h) { h = h.substr(last_line(h)); }, false,
         Style::Cpp98, nullptr},
        {"empty", [](App&, std::string& h) { h.clear(); }, false, Style::Cpp98, nullptr},
    };
    // Each case starts from a header just made by a first run of the same settings, then edits the
    // settings, the header or the options.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("app.ini", settings);
        // Removing the header makes the first run write it afresh.
        std::remove(path("app.h").c_str());
        ASSERT_EQ(generate("app.ini").status, exit_ok);
        std::string header = get("app.h");
        c.change(*this, header);
        put("app.h", header);
        // An old modification time shows afterwards whether the run wrote the file again.
        const utimbuf old{1000000000, 1000000000};
        ASSERT_EQ(utime(path("app.h").c_str(), &old), 0);

        std::vector<std::string> args;
        if (c.style == Style::Cpp17) {
            args.push_back("--style=c++17");
        }
        if (c.name_space != nullptr) {
            args.insert(args.end(), {"--namespace", c.name_space});
        }
        args.push_back(path("app.ini"));
        const Outcome o = run(args);
        EXPECT_EQ(o.status, exit_ok);
        EXPECT_EQ(o.report, std::string("app.ini -> app.h: 1 section, 1 constant") +
                                (c.unchanged ? ", unchanged\n" : "\n"));
        const std::string name_space = c.name_space != nullptr ? c.name_space : "";
        const std::string now = body("app.h");
        // The body must be what the in-memory generator gives for the same style and namespace.
        EXPECT_EQ(now,
                  keltrop::generate(get("app.ini"), "app.ini", ParseOptions(), c.style, name_space)
                      .header);
        // The digest line is the new one, computed for this run's settings and options.
        EXPECT_EQ(get("app.h"), now + line_for(get("app.ini"), now, 1, 1, c.style, name_space));
        struct stat st;
        ASSERT_EQ(stat(path("app.h").c_str(), &st), 0);
        // The modification time stays old exactly in the cases reported unchanged.
        EXPECT_EQ(st.st_mtime == 1000000000, c.unchanged);
        EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
    }
}

TEST_F(App, InterruptedRunLeavesNoTemporaryFile) {
    // About 40 MB of header takes long enough to be caught while it is being written.
    put_large("app.ini");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGKILL}) {
        SCOPED_TRACE(signal);
        put("app.h", "old\n");
        const pid_t pid = fork();
        if (pid == 0) {
            // The child handles signals as the tool itself would before its run.
            platform::handle_interruptions();
            run({path("app.ini")});
            _exit(0);
        }
        // As soon as the new header is being written (bounded: 20 s).
        for (int i = 0; i < 20000 && files().size() < 3; ++i) {
            usleep(1000);
        }
        ASSERT_EQ(files().size(), 3u) << "the temporary file never appeared";
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        // The child must have ended by the signal itself, not exited.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was interrupted";
        EXPECT_EQ(WTERMSIG(status), signal);
        // The old header is replaced whole or not at all.
        EXPECT_EQ(get("app.h"), "old\n"); // never torn
        // SIGKILL cannot be caught, so its temporary file stays; the run that follows must remove
        // it.
        if (signal != SIGKILL) {
            EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
        }
        // The next run removes what a killed one left, and writes the whole header.
        EXPECT_EQ(generate("app.ini").status, exit_ok);
        EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
    }
    // After the last interrupted run, the header written is the full one.
    EXPECT_EQ(body("app.h"), keltrop::generate(get("app.ini"), "app.ini").header);
}

TEST_F(App, LeftoversOfLiveRunsAndOtherFilesStay) {
    put("app.ini", "k = 1\n");
    // The parent of the test process is alive, so its leftover must stay.
    const std::string live = "b.h.keltrop-" + std::to_string(getppid()) + "-0.tmp";
    // These three names must all stay, as the expected list shows.
    const Names others = {"app.h.keltrop-x-0.tmp", "b.keltrop-99999999-0.tmp", live};
    for (const std::string& name : others) {
        put(name, "");
    }
    // Of all the files put here, only this one and the next are expected to be removed by the run.
    put("c.h.keltrop-99999999-3.tmp", "");                         // no such process
    put("d.h.keltrop-" + std::to_string(getpid()) + "-0.tmp", ""); // an earlier process, same id
    ASSERT_EQ(generate("app.ini").status, exit_ok);
    Names expected = {"app.h", "app.ini"};
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    // Only the two leftovers that match no live process are gone; everything else is still there.
    EXPECT_EQ(files(), expected);
}

TEST_F(App, FileSizeLimitIsAWriteError) {
    put_large("app.ini");
    put("app.h", "old\n");
    // The 1 MiB file size limit is set in the child only, after its signal handling, so that the
    // parent's files are not limited.
    const Child child = run_in_child("app.ini", [] {
        platform::handle_interruptions();
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // A write past the limit must come back as a write failure with exit_failure, not as a death
    // by signal.
    EXPECT_EQ(child.status, exit_failure);
    EXPECT_EQ(child.report.rfind("keltrop: error: cannot write \"" + path("app.h") + "\": ", 0), 0u)
        << child.report;
    // The old header stays whole, and no temporary file is left.
    EXPECT_EQ(get("app.h"), "old\n");
    EXPECT_EQ(files(), (Names{"app.h", "app.ini"}));
}

TEST_F(App, MissingFile) {
    const Outcome o = generate("nothing.ini");
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report, "keltrop: error: cannot read \"" + path("nothing.ini") +
                            "\": No such file or directory\n");
    // A run that cannot read leaves the folder empty.
    EXPECT_EQ(files(), Names{});
}

TEST_F(App, Folder) {
    ASSERT_EQ(mkdir(path("d.ini").c_str(), 0755), 0);
    // A folder given as the settings file is refused before any read.
    const Outcome o = generate("d.ini");
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report,
              "keltrop: error: \"" + path("d.ini") + "\" is a folder, not a settings file\n");
}

TEST_F(App, RelativePathIsShownAbsolute) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The run gets a relative path; the working folder is restored at once so later tests are not
    // affected.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    const Outcome o = run({"missing.ini"});
    ASSERT_EQ(chdir(cwd), 0);
    // The report shows the path made absolute.
    EXPECT_NE(o.report.find("\"" + path("missing.ini") + "\""), std::string::npos) << o.report;
}

TEST_F(App, EmptyPath) {
    const Outcome o = run({""});
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report, "keltrop: error: the path of the settings file is empty\n");
}

// A settings file named ".h" would have its header named the same, so it is refused and keeps its
// bytes.
TEST_F(App, HeaderAsInputIsRefused) {
    put("app.h", "k = 1\n");
    const Outcome o = generate("app.h");
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_NE(o.report.find("its header would be the file itself"), std::string::npos);
    EXPECT_EQ(get("app.h"), "k = 1\n");
}

TEST_F(App, HeaderThatIsTheInputThroughALinkIsRefused) {
    put("app.h", "k = 1\n");
    // app.ini is a link to app.h, so the header's path names the settings file itself.
    ASSERT_EQ(symlink("app.h", path("app.ini").c_str()), 0);
    const Outcome o = generate("app.ini");
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report, "keltrop: error: refusing to write \"" + path("app.h") +
                            "\": it is the settings file itself\n");
    EXPECT_EQ(get("app.h"), "k = 1\n");
}

TEST_F(App, LongPathIsCutInTheMiddle) {
    // A path of over 450 characters, whose folder does not exist.
    const std::string deep = dir_ + "/" + std::string(250, 'd');
    const Outcome o = run({deep + "/" + std::string(200, 'f') + ".ini"});
    EXPECT_EQ(o.status, exit_failure);
    // The report stays under 300 characters, with "..." where the middle of the path was cut.
    EXPECT_LT(o.report.size(), 300u);
    EXPECT_NE(o.report.find("..."), std::string::npos);
}

TEST_F(App, DuplicatesNotedAfterTheVerdict) {
    put("app.ini", "k = 1\nk = 2\n");
    const Outcome o = run({"--duplicates=last", path("app.ini")});
    EXPECT_EQ(o.status, exit_ok);
    // The note about the dropped key comes after the verdict line.
    EXPECT_EQ(o.report, "app.ini -> app.h: 0 sections, 1 constant\n"
                        "app.ini:1: note: duplicate key \"k\" dropped (given again at line 2)\n");
    EXPECT_NE(get("app.h").find("static const int k = 2;"), std::string::npos);
    // The same file without the option is an error.
    EXPECT_EQ(run({path("app.ini")}).status, exit_input_errors);
}

TEST_F(App, OutputOption) {
    put("app.ini", "[W]\nWidth = 640\n");
    mkdir(path("out").c_str(), 0755);
    // With -o the header gets the given path and name, and the report shows that name.
    Outcome o = run({"-o", path("out/config.hpp"), path("app.ini")});
    EXPECT_EQ(o.status, exit_ok) << o.report;
    EXPECT_EQ(o.report, "app.ini -> config.hpp: 1 section, 1 constant\n");
    // The names still come from the settings file.
    const std::string header = get("out/config.hpp");
    // The guard and the namespace are still named after the settings file, not after the output.
    EXPECT_NE(header.find("#ifndef KELTROP_APP_H\n"), std::string::npos);
    EXPECT_NE(header.find("namespace app {\n"), std::string::npos);
    EXPECT_EQ(files(), (Names{"app.ini", "out"}));

    // Its folder must exist: none is made.
    o = run({"--output", path("missing/app.h"), path("app.ini")});
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report, "keltrop: error: cannot write \"" + path("missing/app.h") +
                            "\": No such file or directory\n");
    EXPECT_EQ(files(), (Names{"app.ini", "out"}));

    // Nor may it be the settings file, or a folder.
    EXPECT_EQ(run({"-o", path("app.ini"), path("app.ini")}).status, exit_failure);
    // An output path that is a folder is refused.
    EXPECT_EQ(run({"-o", path("out"), path("app.ini")}).report,
              "keltrop: error: cannot write \"" + path("out") + "\": it is a folder\n");
    // A refused run leaves the settings file untouched.
    EXPECT_EQ(get("app.ini"), "[W]\nWidth = 640\n");

    // With -o, a settings file may end in .h.
    put("in.h", "k = 1\n");
    // With -o the header's name is given, so an input ending in .h no longer clashes with it.
    EXPECT_EQ(run({"-o", path("out/in_gen.h"), path("in.h")}).status, exit_ok);
}

TEST_F(App, CheckWritesNothing) {
    const std::string settings = "[W]\nWidth = 640\n";
    put("app.ini", settings);
    ASSERT_EQ(generate("app.ini").status, exit_ok);
    const std::string current = get("app.h");
    const struct {
        const char* name;
        std::string header; // "" for none
        int status;
        const char* verdict;
    } cases[] = {
        {"current", current, exit_ok, "current"},
        {"missing", "", exit_input_errors, "missing"},
        {"changed", current.substr(0, 100) + "X" + current.substr(101), exit_input_errors,
         "stale (the settings file gives another header)"},
        {"shorter", current.substr(0, current.size() - 1), exit_input_errors,
         "stale (the settings file gives another header)"},
        {"longer", current + "\n", exit_input_errors,
         "stale (the settings file gives another header)"},
        {"empty", "\n", exit_input_errors, "stale (the settings file gives another header)"},
    };
    // Each case sets up the header, runs --check, and checks that neither file changed.
    for (const auto& c : cases) {
        std::remove(path("app.h").c_str());
        if (!c.header.empty()) {
            put("app.h", c.header == "\n" ? "" : c.header);
        }
        const Outcome o = run({"--check", path("app.ini")});
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_EQ(o.report, std::string("app.ini -> app.h: ") + c.verdict + "\n") << c.name;
        EXPECT_EQ(get("app.ini"), settings) << c.name;
        EXPECT_EQ(get("app.h"), c.header == "\n" ? "" : c.header) << c.name;
        // With no header there is only the settings file.
        EXPECT_EQ(files().size(), c.header.empty() ? 1u : 2u) << c.name;
    }

    // Errors in the file are reported as usual; -o names the header to compare.
    put("bad.ini", "[W]\nno value here =\n[\n");
    EXPECT_EQ(run({"--check", path("bad.ini")}).report,
              "bad.ini: 1 error, bad.h not written\n"
              "bad.ini:3:2: error: missing \"]\" at the end of the section name\n");
    put("elsewhere.h", current);
    // --check compares with the header named by -o.
    EXPECT_EQ(run({"--check", "-o", path("elsewhere.h"), path("app.ini")}).status, exit_ok);
}

TEST_F(App, Depfile) {
    put("my app.ini", "k = 1\n");
    const std::string d = path("deps.d");
    ASSERT_EQ(run({"--depfile", d, path("my app.ini")}).status, exit_ok);
    std::string dir = dir_;
    // The space in each path is escaped with a backslash, as make needs.
    EXPECT_EQ(get("deps.d"), dir + "/my\\ app.h: " + dir + "/my\\ app.ini\n");
    // The target is the header as given on the command line.
    ASSERT_EQ(run({"--depfile", d, "-o", "rel/../x.h", path("my app.ini")}).status,
              exit_failure); // no folder "rel"
    mkdir(path("gen").c_str(), 0755);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Relative paths are used as given, not made absolute.
    ASSERT_EQ(run({"--depfile", d, "-o", "gen/x.h", "my app.ini"}).status, exit_ok);
    EXPECT_EQ(get("deps.d"), "gen/x.h: my\\ app.ini\n");
    // Not written when the header is not.
    put("bad.ini", "=\n");
    // A run with input errors writes no depfile: bad.d is missing from the list.
    EXPECT_EQ(run({"--depfile", path("bad.d"), "bad.ini"}).status, exit_input_errors);
    EXPECT_EQ(files(), (Names{"bad.ini", "deps.d", "gen", "my app.h", "my app.ini"}));
    // Leaves the folder before TearDown removes it.
    ASSERT_EQ(chdir("/"), 0);
}

// --version prints the name and version; an unknown option fails with a short usage line.
TEST_F(App, HelpVersionUsage) {
    EXPECT_EQ(run({"--version"}).report, "keltrop " KELTROP_VERSION "\n");
    EXPECT_EQ(run({"--help"}).status, exit_ok);
    const Outcome o = run({"-v"});
    EXPECT_EQ(o.status, exit_failure);
    EXPECT_EQ(o.report, "keltrop: error: unknown option \"-v\"\n"
                        "usage: keltrop [OPTIONS] [--] SETTINGS (keltrop --help "
                        "for more)\n");
}

} // namespace
} // namespace keltrop
