/*
 * Turns a text form file into the binary form stream. RunFormc first sorts the arguments into two
 * paths and Component=FILE picture options, then parses the input and stores each picture's bytes
 * as that component's Picture.Data through SetPicture. It serializes the tree, reads the result
 * back as a check, and only then writes the output. Failures travel as Exception, and parse errors
 * keep their own file:line:column prefix in place of "formc: ".
 */
#include "Formc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

namespace {

// Folds only ASCII letters and leaves other bytes alone, so extension checks do not depend on the
// locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Binary mode keeps the bytes exactly as stored, which picture data needs.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Exception("cannot open '" + path + "': " + std::strerror(errno));
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad())
        throw Exception("cannot read '" + path + "'");
    return data.str();
}

// Temp file beside the target, then rename: readers see the old file or the whole new one.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The temp file sits in the target's directory, and any earlier file of that name is
    // overwritten.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw Exception("cannot create '" + temp + "': " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing before the check makes buffered write failures show up, so a partial temp file
        // is removed rather than renamed.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            throw Exception("cannot write '" + temp + "'");
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved first because the remove call below may change it.
        const int err = errno;
        std::remove(temp.c_str());
        throw Exception("cannot replace '" + path + "': " + std::strerror(err));
    }
}

const char Usage[] = "usage: formc INPUT.dfm OUTPUT.bin [--picture Component=FILE]...";

} // namespace

TPictureKind PictureKindForFile(const std::string& path) {
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".bmp"))
        return TPictureKind::Bitmap;
    if (EndsWith(lower, ".ico"))
        return TPictureKind::Icon;
    throw Exception("'" + path + "' is neither a .bmp nor an .ico file");
}

void SetPicture(TFormObject& root, const std::string& component, const std::string& data) {
    // An empty name is rejected without searching, so the message then names ''.
    TFormObject* obj = component.empty() ? nullptr : FindDescendant(root, component);
    if (!obj)
        throw Exception("no component '" + component + "' in the form");
    TFormValue value;
    value.Type = TValueType::vaBinary;
    value.Bytes = data;
    // An existing Picture.Data is replaced where it stands, and otherwise the property is appended
    // last.
    for (TFormProperty& prop : obj->Properties) {
        if (prop.Name == "Picture.Data") {
            prop.Value = std::move(value);
            return;
        }
    }
    TFormProperty prop;
    prop.Name = "Picture.Data";
    prop.Value = std::move(value);
    obj->Properties.push_back(std::move(prop));
}

int RunFormc(const std::vector<std::string>& args, std::ostream& err) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> pictures;
    try {
        std::set<std::string> pictured;
        // Options and files may come in any order. A lone "-" counts as a file because only longer
        // dash arguments are options.
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            std::string option;
            if (arg == "--picture") {
                if (++i == args.size())
                    throw Exception("--picture needs Component=FILE");
                option = args[i];
            } else if (arg.compare(0, 10, "--picture=") == 0) {
                option = arg.substr(10);
            } else if (arg.size() > 1 && arg[0] == '-') {
                throw Exception("unknown option '" + arg + "'\n" + Usage);
            } else {
                files.push_back(arg);
                continue;
            }
            const std::size_t eq = option.find('=');
            // Splits at the first '=': "Image1=a=b.bmp" gives file "a=b.bmp", while "=a.bmp" and
            // "Image1=" are rejected.
            if (eq == 0 || eq == std::string::npos || eq + 1 == option.size())
                throw Exception("--picture needs Component=FILE, got '" + option + "'");
            // Duplicates are matched by exact, case-sensitive name.
            if (!pictured.insert(option.substr(0, eq)).second)
                throw Exception("--picture given twice for '" + option.substr(0, eq) + "'");
            pictures.emplace_back(option.substr(0, eq), option.substr(eq + 1));
        }
        // The file count is checked only after every option, so option errors are reported first.
        if (files.size() != 2)
            throw Exception(Usage);
    } catch (const Exception& e) {
        err << "formc: " << e.Message << "\n";
        return 1;
    }

    try {
        TFormObject root = ParseFormText(ReadFile(files[0]), files[0]);
        for (const auto& [component, file] : pictures) {
            try {
                SetPicture(root, component,
                           WritePictureData(PictureKindForFile(file), ReadFile(file)));
            } catch (const EFormTextError&) {
                throw;
            } catch (const Exception& e) {
                throw Exception("--picture " + component + "=" + file + ": " + e.Message);
            }
        }
        const std::vector<std::uint8_t> stream = WriteFormStream(root);
        // Any throw here comes before the output path is touched.
        ReadFormStream(stream.data(), stream.size()); // never hand the build a stream we can't read
        WriteFileAtomically(files[1], stream);
    } catch (const EFormTextError& e) {
        err << e.Message << "\n";
        return 1;
    } catch (const Exception& e) {
        err << "formc: " << e.Message << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "formc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
