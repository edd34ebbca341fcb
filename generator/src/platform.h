// What the generator needs from the operating system, with one implementation for POSIX and one
// for Windows. Paths are bytes: UTF-8 or whatever the file system holds on POSIX; UTF-8 on
// Windows, taken from the UTF-16 command line, so that any name the system can hold arrives
// whole, and turned into absolute extended-length ("\\?\") UTF-16 paths for every system call,
// so that paths longer than 260 characters work. The report is in the system's code page: on
// Windows the ANSI one (cp932 under a Japanese locale), which shown() turns paths into.
#pragma once

#include "paths.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace keltrop::platform {

// How paths are split on this system.
PathStyle path_style();

// The arguments after the program's name, as bytes. False with `error` set if one cannot be
// read (on Windows: UTF-16 that is not well formed).
bool arguments(int argc, char** argv, std::vector<std::string>& args, std::string& error);

// A path or file name as the report shows it, in the report's code page: on Windows the ANSI
// code page, with "?" for a character it cannot hold.
std::string shown(std::string_view path);
// Characters of the report's code page, for shortening what shown() gives.
CharLength shown_char_length();

// The bytes that the header's namespace and include guard are made from, for a file's stem. On
// Windows a character of the ANSI code page gives its bytes there, and any other character "u"
// and its code point in at least four hex digits (U+D55C gives "uD55C").
std::string name_bytes(std::string_view stem);

// The largest settings file read, the same on every system: a larger one is refused before it is
// read, so that memory stays bounded whatever the path names (an endless device, a huge file).
constexpr std::uint64_t max_input_size = std::uint64_t(256) << 20;
constexpr const char* max_input_size_text = "256 MiB";

// What a path names. Only regular files are read or replaced: a FIFO, a socket or a device (on
// Windows also CON, NUL, COM1, "aux.ini" and the like, and "\\.\" paths) could block or never end.
enum class FileKind { Missing, Regular, Folder, Other, Failed };

// A file's bytes mapped into memory for reading, read by the system as they are touched: no copy
// and no fresh memory. Should the file shrink meanwhile (possible on POSIX), the lost part reads
// as zeros and damaged() says so.
class Mapping {
public:
    Mapping() = default;
    ~Mapping() { release(); }
    Mapping(Mapping&& other) noexcept { take(other); }
    Mapping& operator=(Mapping&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::string_view data() const { return {data_, size_}; }
    bool damaged() const;

private:
    friend class File;
    void release() noexcept;
    void take(Mapping& other) noexcept {
        data_ = other.data_;
        size_ = other.size_;
        handle_ = other.handle_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.handle_ = 0;
    }
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::intptr_t handle_ = 0; // POSIX: the guard's slot + 1; Windows: the mapping's HANDLE
};

struct ReadResult {
    enum Status { Ok, IsFolder, NotAFile, TooLarge, Failed } status = Failed;
    Mapping content;
    std::string reason; // Failed: the system's words
};

// The whole content of a regular file of at most max_input_size bytes. Never blocks on open.
ReadResult read_file(const std::string& path);

// What `path` names, without opening it (so without blocking); Failed sets `reason`.
FileKind kind_of(const std::string& path, std::string& reason);

// Permission bits as the system keeps them: the POSIX mode, or Windows attributes.
struct FileMode {
    unsigned long bits = 0;
    bool read_only = false; // no one may write it (POSIX: no owner write bit)
};

// A file open for reading or for writing, closed when destroyed.
class File {
public:
    File() = default;
    ~File() {
        std::string ignored;
        close(ignored);
    }
    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            std::string ignored;
            close(ignored);
            handle_ = other.handle_;
            other.handle_ = -1;
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool valid() const { return handle_ != -1; }
    // An existing regular file, for reading, never blocking. False with `kind` saying what the
    // path names instead (Failed: see `reason`, the system's words).
    bool open_read(const std::string& path, FileKind& kind, std::string& reason);
    // A new file, for writing; fails if `path` exists, with `exists` set.
    bool create_new(const std::string& path, bool& exists, std::string& reason);
    // The whole file mapped (at most `limit` bytes; `too_large` set for a larger file). The
    // mapping stays valid after the file is closed.
    bool map(Mapping& mapping, std::uint64_t limit, bool& too_large, std::string& reason) const;
    bool write_all(std::string_view data, std::string& reason);
    bool close(std::string& reason);
    bool mode(FileMode& mode) const;
    // Gives the file the permission bits of another.
    bool set_mode(const FileMode& mode, std::string& reason);
    // When the file's content last changed, in the system's own units; and setting it (after the
    // last write), so that a file rewritten with what counts as the same content keeps it.
    bool modified(std::int64_t& time) const;
    bool set_modified(std::int64_t time, std::string& reason);

private:
    std::intptr_t handle_ = -1; // a file descriptor, or a Windows HANDLE
};

inline ReadResult read_file(const std::string& path) {
    ReadResult result;
    FileKind kind;
    File file;
    if (!file.open_read(path, kind, result.reason)) {
        result.status = kind == FileKind::Folder  ? ReadResult::IsFolder
                        : kind == FileKind::Other ? ReadResult::NotAFile
                                                  : ReadResult::Failed;
        return result;
    }
    bool too_large = false;
    if (!file.map(result.content, max_input_size, too_large, result.reason)) {
        result.status = too_large ? ReadResult::TooLarge : ReadResult::Failed;
        return result;
    }
    result.status = ReadResult::Ok;
    return result;
}

// Moves `from` over `to`, replacing it. `busy`: failed because another process has `to` open
// (Windows refuses to replace such a file; worth trying again a little later).
bool rename_over(const std::string& from, const std::string& to, bool& busy, std::string& reason);
// Removes a file, quietly.
void remove_file(const std::string& path);
// The running process's id, for names of temporary files.
unsigned long process_id();
// Whether the process with this id may still be writing the file at `path`: it runs, and (where
// ids are given again soon, as on Windows) it started before the file was last written. When
// unsure, true.
bool may_be_writing(unsigned long id, const std::string& path);
// The names in a folder ("" for the current one); false if it cannot be read.
bool list_folder(const std::string& folder, std::vector<std::string>& names);
void sleep_ms(unsigned ms);

// A thread beside the main one that runs one job at a time: the header's comparing and writing
// go on there while the main thread reads on. Interruptions are handled on the main thread. If no
// thread can be made, each job runs at once on the caller's.
class Worker {
public:
    Worker();
    ~Worker(); // waits for the job, then ends the thread
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Waits until the job given before is done, then gives this one and returns.
    void run(void (*job)(void*), void* argument);
    // Returns once the job given last is done.
    void wait();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// An interruption (SIGINT, SIGTERM, SIGHUP, SIGPIPE; console control events on Windows) removes
// the temporary file named by watch_temporary() before the process ends, and a file-size limit
// (SIGXFSZ) becomes a write error. For the program, not for tests that run in-process.
void handle_interruptions();
// The temporary file to remove on an interruption, until forget_temporary().
void watch_temporary(const std::string& path);
void forget_temporary();

// Whether both paths name one existing file (through links, or names the system takes as equal:
// on Windows case, and trailing blanks and dots).
bool same_file(const std::string& a, const std::string& b);

// `path` made absolute, for messages.
std::string absolute_path(const std::string& path);

} // namespace keltrop::platform
