#include "platform.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keltrop::platform {
namespace {

std::string reason_of(int error) {
    return std::strerror(error);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

FileKind kind_of_mode(mode_t mode) {
    return S_ISREG(mode) ? FileKind::Regular : S_ISDIR(mode) ? FileKind::Folder : FileKind::Other;
}

// Opens a regular file for reading without blocking: what is not one is refused before it is
// opened (opening some devices has effects of its own), and again after (it may have changed).
int open_regular(const std::string& path, struct stat& st, FileKind& kind) {
    if (::stat(path.c_str(), &st) != 0) {
        kind = errno == ENOENT ? FileKind::Missing : FileKind::Failed;
        return -1;
    }
    kind = kind_of_mode(st.st_mode);
    if (kind != FileKind::Regular) {
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        kind = FileKind::Failed;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || (kind = kind_of_mode(st.st_mode)) != FileKind::Regular) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Reads to the end into `block` (grown as needed), at most `limit` bytes; false on error.
bool read_all(int fd, BigBlock& block, std::size_t limit, std::size_t& used) {
    used = 0;
    while (used < limit) {
        if (used == block.size()) {
            const std::size_t size = block.size() * 2 + 65536;
            BigBlock bigger(size < limit ? size : limit);
            std::memcpy(bigger.data(), block.data(), used);
            block = std::move(bigger);
        }
        const ssize_t n = ::read(fd, block.data() + used, block.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

PathStyle path_style() {
    return PathStyle{false, utf8_char_length};
}

std::string shown(std::string_view path) {
    return std::string(path);
}

CharLength shown_char_length() {
    return utf8_char_length;
}

std::string name_bytes(std::string_view stem) {
    return std::string(stem);
}

bool arguments(int argc, char** argv, std::vector<std::string>& args, std::string&) {
    args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return true;
}

ReadResult read_file(const std::string& path) {
    ReadResult result;
    struct stat st;
    FileKind kind;
    Fd fd(open_regular(path, st, kind));
    if (fd.get() < 0) {
        result.status = kind == FileKind::Folder  ? ReadResult::IsFolder
                        : kind == FileKind::Other ? ReadResult::NotAFile
                                                  : ReadResult::Failed;
        result.reason = reason_of(errno);
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_input_size) {
        result.status = ReadResult::TooLarge;
        return result;
    }
    // One byte more than the size, so that the end is seen without growing; one more than the
    // limit, so that a file that grew past it is seen.
    const std::size_t limit = static_cast<std::size_t>(max_input_size) + 1;
    result.storage = BigBlock(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    if (!read_all(fd.get(), result.storage, limit, used)) {
        result.reason = reason_of(errno);
        return result;
    }
    if (used > max_input_size) {
        result.status = ReadResult::TooLarge;
        return result;
    }
    result.data = std::string_view(result.storage.data(), used);
    result.status = ReadResult::Ok;
    return result;
}

FileKind kind_of(const std::string& path, std::string& reason) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        reason = reason_of(errno);
        return errno == ENOENT ? FileKind::Missing : FileKind::Failed;
    }
    return kind_of_mode(st.st_mode);
}

bool File::open_read(const std::string& path, bool& not_regular, std::string& reason) {
    std::string ignored;
    close(ignored);
    struct stat st;
    FileKind kind;
    const int fd = open_regular(path, st, kind);
    not_regular = kind == FileKind::Folder || kind == FileKind::Other;
    if (fd < 0) {
        reason = reason_of(errno);
        return false;
    }
    handle_ = fd;
    return true;
}

bool File::create_new(const std::string& path, bool& exists, std::string& reason) {
    std::string ignored;
    close(ignored);
    handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    exists = handle_ < 0 && errno == EEXIST;
    if (handle_ < 0) {
        handle_ = -1;
        reason = reason_of(errno);
        return false;
    }
    return true;
}

bool File::read(char* buffer, std::size_t n, std::size_t& got, std::string& reason) {
    while (true) {
        const ssize_t r = ::read(static_cast<int>(handle_), buffer, n);
        if (r >= 0) {
            got = static_cast<std::size_t>(r);
            return true;
        }
        if (errno != EINTR) {
            reason = reason_of(errno);
            return false;
        }
    }
}

bool File::write_all(std::string_view data, std::string& reason) {
    while (!data.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle_), data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = reason_of(errno);
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool File::mode(FileMode& mode) const {
    struct stat st;
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        return false;
    }
    mode.bits = st.st_mode & 07777;
    mode.read_only = (st.st_mode & S_IWUSR) == 0;
    return true;
}

bool File::set_mode(const FileMode& mode, std::string& reason) {
    if (::fchmod(static_cast<int>(handle_), static_cast<mode_t>(mode.bits & 0777)) != 0) {
        reason = reason_of(errno);
        return false;
    }
    return true;
}

bool File::close(std::string& reason) {
    if (handle_ == -1) {
        return true;
    }
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    if (::close(fd) != 0) {
        reason = reason_of(errno);
        return false;
    }
    return true;
}

bool rename_over(const std::string& from, const std::string& to, bool& busy, std::string& reason) {
    busy = false;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        reason = reason_of(errno);
        return false;
    }
    return true;
}

void remove_file(const std::string& path) {
    ::unlink(path.c_str());
}

unsigned long process_id() {
    return static_cast<unsigned long>(::getpid());
}

bool process_exists(unsigned long id) {
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

bool list_folder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return true;
}

void sleep_ms(unsigned ms) {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
}

namespace {

// The temporary file's path for the signal handler, which may only read memory that is set
// before it can run: the path is changed with the signals blocked.
char watched_path[8192];
volatile std::sig_atomic_t watching = 0;
const int interruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void on_interruption(int signal) {
    if (watching) {
        ::unlink(watched_path);
    }
    // The signal's own end, with its own exit status, for whoever waits for this process.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : interruptions) {
            sigaddset(&set, s);
        }
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t old_;
};

} // namespace

void handle_interruptions() {
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_interruption;
    sigemptyset(&action.sa_mask);
    for (const int s : interruptions) {
        sigaddset(&action.sa_mask, s);
    }
    for (const int s : interruptions) {
        ::sigaction(s, &action, nullptr);
    }
}

void watch_temporary(const std::string& path) {
    SignalsBlocked blocked;
    watching = 0;
    if (path.size() < sizeof watched_path) {
        std::memcpy(watched_path, path.c_str(), path.size() + 1);
        watching = 1;
    }
}

void forget_temporary() {
    SignalsBlocked blocked;
    watching = 0;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string absolute_path(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(&cwd[0], cwd.size()) == nullptr) {
        return path;
    }
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd + (cwd.size() > 1 ? "/" : "") + path;
}

} // namespace keltrop::platform
