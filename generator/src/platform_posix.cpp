#include "platform.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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

// Mapped files that may shrink while they are read: a touch past their new end raises SIGBUS,
// whose handler puts zeros in their place and marks them, so that the run can report it.
struct Guarded {
    std::atomic<const char*> begin{nullptr};
    std::size_t size = 0;
    volatile std::sig_atomic_t damaged = 0;
};
Guarded guarded[4];

void on_bus_error(int signal, siginfo_t* info, void*) {
    const char* at = static_cast<const char*>(info->si_addr);
    for (Guarded& g : guarded) {
        const char* begin = g.begin.load();
        if (begin != nullptr && at >= begin && at < begin + g.size) {
            ::mmap(const_cast<char*>(begin), g.size, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            g.damaged = 1;
            return;
        }
    }
    ::signal(signal, SIG_DFL); // a fault of some other kind: the usual end
    ::raise(signal);
}

int guard(const char* begin, std::size_t size) {
    static const bool installed = [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    for (int i = 0; installed && i < 4; ++i) {
        const char* empty = nullptr;
        guarded[i].size = size;
        guarded[i].damaged = 0;
        if (guarded[i].begin.compare_exchange_strong(empty, begin)) {
            return i;
        }
    }
    return -1;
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

FileKind kind_of(const std::string& path, std::string& reason) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        reason = reason_of(errno);
        return errno == ENOENT ? FileKind::Missing : FileKind::Failed;
    }
    return kind_of_mode(st.st_mode);
}

bool File::open_read(const std::string& path, FileKind& kind, std::string& reason) {
    std::string ignored;
    close(ignored);
    struct stat st;
    const int fd = open_regular(path, st, kind);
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

bool File::map(Mapping& mapping, std::uint64_t limit, bool& too_large, std::string& reason) const {
    mapping = Mapping();
    struct stat st;
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        reason = reason_of(errno);
        return false;
    }
    too_large = static_cast<std::uint64_t>(st.st_size) > limit;
    if (too_large) {
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    if (size == 0) {
        return true;
    }
    // Not populated up front: its pages come in as they are first read (by the look ahead for
    // sections that come back, on large files, well before the parser), not all before reading.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(handle_), 0);
    if (p == MAP_FAILED) {
        reason = reason_of(errno);
        return false;
    }
    ::madvise(p, size, MADV_SEQUENTIAL);
    mapping.data_ = static_cast<const char*>(p);
    mapping.size_ = size;
    mapping.handle_ = guard(mapping.data_, size) + 1;
    return true;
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

void Mapping::release() noexcept {
    if (handle_ > 0) {
        guarded[handle_ - 1].begin.store(nullptr);
    }
    if (data_ != nullptr) {
        ::munmap(const_cast<char*>(data_), size_);
    }
    data_ = nullptr;
    size_ = 0;
    handle_ = 0;
}

bool Mapping::damaged() const {
    return handle_ > 0 && guarded[handle_ - 1].damaged != 0;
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

bool File::modified(std::int64_t& time) const {
    struct stat st;
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        return false;
    }
    time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool File::set_modified(std::int64_t time, std::string& reason) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays the new file's
    times[1].tv_sec = static_cast<time_t>(time / 1000000000);
    times[1].tv_nsec = static_cast<long>(time % 1000000000);
    if (times[1].tv_nsec < 0) { // before 1970
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000;
    }
    if (::futimens(static_cast<int>(handle_), times) != 0) {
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

bool may_be_writing(unsigned long id, const std::string&) {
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

// The temporary file's path for the signal handler, which runs on the main thread (the worker
// blocks interruptions) while the path may be set on the worker's: a new path goes to the buffer
// not in use, which then becomes the one in use (an atomic that is free of locks, safe in a
// handler). The signals are blocked meanwhile for a path set on the main thread.
char watched_paths[2][8192];
std::atomic<int> watched{-1}; // the buffer in use, -1 for none
const int interruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void on_interruption(int signal) {
    const int in_use = watched.load();
    if (in_use >= 0) {
        ::unlink(watched_paths[in_use]);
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
    const int next = watched.load() == 0 ? 1 : 0;
    if (path.size() < sizeof watched_paths[next]) {
        std::memcpy(watched_paths[next], path.c_str(), path.size() + 1);
        watched.store(next);
    } else {
        watched.store(-1);
    }
}

void forget_temporary() {
    SignalsBlocked blocked;
    watched.store(-1);
}

struct Worker::State {
    std::mutex lock;
    std::condition_variable changed;
    void (*job)(void*) = nullptr;
    void* argument = nullptr;
    bool busy = false; // a job was given and is not done
    bool ending = false;
    std::thread thread;

    void run_jobs() {
        std::unique_lock<std::mutex> held(lock);
        while (true) {
            changed.wait(held, [this] { return busy || ending; });
            if (!busy) {
                return;
            }
            held.unlock();
            job(argument);
            held.lock();
            busy = false;
            changed.notify_all();
        }
    }
};

Worker::Worker() : state_(new State) {
    // The thread starts with the interruptions blocked, so that they go to the main thread.
    sigset_t set;
    sigset_t old;
    sigemptyset(&set);
    for (const int s : interruptions) {
        sigaddset(&set, s);
    }
    ::pthread_sigmask(SIG_BLOCK, &set, &old);
    try {
        state_->thread = std::thread([state = state_.get()] { state->run_jobs(); });
    } catch (const std::system_error&) {
        // No thread: jobs run on the caller's.
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

Worker::~Worker() {
    if (state_->thread.joinable()) {
        {
            std::lock_guard<std::mutex> held(state_->lock);
            state_->ending = true;
        }
        state_->changed.notify_all();
        state_->thread.join(); // after the job: `ending` is looked at only between jobs
    }
}

void Worker::run(void (*job)(void*), void* argument) {
    if (!state_->thread.joinable()) {
        job(argument);
        return;
    }
    std::unique_lock<std::mutex> held(state_->lock);
    state_->changed.wait(held, [this] { return !state_->busy; });
    state_->job = job;
    state_->argument = argument;
    state_->busy = true;
    state_->changed.notify_all();
}

void Worker::wait() {
    if (state_->thread.joinable()) {
        std::unique_lock<std::mutex> held(state_->lock);
        state_->changed.wait(held, [this] { return !state_->busy; });
    }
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
