#include "platform.h"

#include "paths.h"

#include <cstring>

#include <windows.h>
#include <shellapi.h>

namespace keltrop::platform {
namespace {

// Double-byte code pages (932 and others): a lead byte and the byte after it are one character.
std::size_t ansi_char_length(std::string_view s, std::size_t i) {
    return i + 1 < s.size() && IsDBCSLeadByte(static_cast<BYTE>(s[i])) ? 2 : 1;
}

// The system's message for an error code, in the user's language and the ANSI code page.
std::string reason_of(DWORD code) {
    char* buffer = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = n > 0 ? std::string(buffer, n) : "system error " + std::to_string(code);
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

// Paths are UTF-8 inside: every name the system can hold, whatever the ANSI code page.
std::wstring widen(std::string_view s) {
    if (s.empty()) {
        return std::wstring();
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

// False for UTF-16 that is not well formed (a lone surrogate), which UTF-8 cannot carry.
bool narrow(std::wstring_view w, std::string& s) {
    s.clear();
    if (w.empty()) {
        return true;
    }
    const int size = static_cast<int>(w.size());
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), size, nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) {
        return false;
    }
    s.assign(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), size, &s[0], n, nullptr, nullptr);
    return true;
}

// UTF-16 in the ANSI code page; `lossy` tells whether some character has no form there, which
// then becomes "?". (With UTF-8 as the ANSI code page every character has one, and the system
// takes no default-character flags for it.)
std::string to_ansi(std::wstring_view w, bool& lossy) {
    lossy = false;
    if (w.empty()) {
        return std::string();
    }
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* used_default_out = utf8 ? nullptr : &used_default;
    const int size = static_cast<int>(w.size());
    const int n =
        WideCharToMultiByte(CP_ACP, flags, w.data(), size, nullptr, 0, nullptr, used_default_out);
    if (n <= 0) {
        lossy = true;
        return std::string();
    }
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, flags, w.data(), size, &s[0], n, nullptr, used_default_out);
    lossy = used_default != FALSE;
    return s;
}

std::wstring full_path(const std::wstring& w) {
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        return w;
    }
    std::wstring full(n, L'\0');
    const DWORD m = GetFullPathNameW(w.c_str(), n, &full[0], nullptr);
    full.resize(m < n ? m : 0);
    return full;
}

// Absolute, backslashes only, "\\?\" in front: no limit of 260 characters.
std::wstring system_path(const std::string& path) {
    const std::wstring w = widen(path);
    if (w.rfind(L"\\\\?\\", 0) == 0 || w.empty()) {
        return w;
    }
    const std::wstring full = full_path(w);
    if (full.rfind(L"\\\\.\\", 0) == 0) {
        return full; // a device
    }
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// Paths that name a device rather than a file on a disk: opening one can block (COM1) or never
// end (CON), so they are refused before they are opened.
bool names_device(const std::string& path, const std::wstring& system) {
    if (is_device_name(split_path(path, path_style()).base)) {
        return true;
    }
    if (system.rfind(L"\\\\.\\", 0) == 0) {
        return true;
    }
    // "\\?\" goes on with a drive ("C:") or "UNC\"; anything else is a device or a volume.
    if (system.rfind(L"\\\\?\\", 0) == 0) {
        const std::wstring rest = system.substr(4);
        return !(rest.size() >= 2 && rest[1] == L':') && rest.rfind(L"UNC\\", 0) != 0;
    }
    return false;
}

FileKind kind_of_attributes(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool close() {
        const bool ok = !valid() || CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

} // namespace

PathStyle path_style() {
    return PathStyle{true, utf8_char_length};
}

bool arguments(int, char**, std::vector<std::string>& args, std::string& error) {
    // From the UTF-16 command line, never through the ANSI code page: that would lose every
    // character it cannot hold, and the C runtime's own split of the ANSI line can take the
    // second byte of a double-byte character (0x5C) for a backslash before a closing quote.
    int count = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wargv == nullptr) {
        error = "cannot read the command line: " + reason_of(GetLastError());
        return false;
    }
    bool ok = true;
    args.clear();
    for (int i = 1; i < count && ok; ++i) {
        std::string arg;
        if (!narrow(wargv[i], arg)) {
            error = "argument " + std::to_string(i) + " is not valid UTF-16";
            ok = false;
        }
        args.push_back(arg);
    }
    LocalFree(wargv);
    return ok;
}

std::string shown(std::string_view path) {
    bool lossy = false;
    return to_ansi(widen(path), lossy);
}

CharLength shown_char_length() {
    return ansi_char_length;
}

std::string name_bytes(std::string_view stem) {
    static const char hex[] = "0123456789ABCDEF";
    const std::wstring w = widen(stem);
    std::string bytes;
    for (std::size_t i = 0; i < w.size();) {
        const bool pair = IS_HIGH_SURROGATE(w[i]) && i + 1 < w.size() && IS_LOW_SURROGATE(w[i + 1]);
        const std::size_t n = pair ? 2 : 1;
        bool lossy = false;
        const std::string ansi = to_ansi(std::wstring_view(w).substr(i, n), lossy);
        if (lossy) {
            const unsigned long code =
                pair ? 0x10000 + ((w[i] - 0xD800ul) << 10) + (w[i + 1] - 0xDC00ul) : w[i];
            std::string digits;
            for (unsigned long c = code; c != 0 || digits.size() < 4; c >>= 4) {
                digits.insert(digits.begin(), hex[c & 15]);
            }
            bytes += 'u' + digits;
        } else {
            bytes += ansi;
        }
        i += n;
    }
    return bytes;
}

FileKind kind_of(const std::string& path, std::string& reason) {
    const std::wstring p = system_path(path);
    if (names_device(path, p)) {
        return FileKind::Other;
    }
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        reason = reason_of(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::Missing
                                                                              : FileKind::Failed;
    }
    return kind_of_attributes(attributes);
}

namespace {

// Opens a file on a disk for reading; what is not one is refused before it is opened and again
// after (GetFileType).
HANDLE open_regular(const std::string& path, FileKind& kind, DWORD& error) {
    std::string ignored;
    kind = kind_of(path, ignored);
    error = GetLastError();
    if (kind != FileKind::Regular) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE h = CreateFileW(system_path(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        kind = FileKind::Failed;
        return h;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        kind = FileKind::Other;
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

} // namespace

bool File::open_read(const std::string& path, FileKind& kind, std::string& reason) {
    std::string ignored;
    close(ignored);
    DWORD error = 0;
    const HANDLE h = open_regular(path, kind, error);
    if (h == INVALID_HANDLE_VALUE) {
        reason = reason_of(error);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool File::create_new(const std::string& path, bool& exists, std::string& reason) {
    std::string ignored;
    close(ignored);
    // Others may delete it: the handler of console control events removes it while it is open.
    const HANDLE h = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    exists = h == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS;
    if (h == INVALID_HANDLE_VALUE) {
        reason = reason_of(error);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool File::map(Mapping& mapping, std::uint64_t limit, bool& too_large, std::string& reason) const {
    mapping = Mapping();
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        reason = reason_of(GetLastError());
        return false;
    }
    too_large = static_cast<std::uint64_t>(size.QuadPart) > limit;
    if (too_large) {
        return false;
    }
    if (size.QuadPart == 0) {
        return true; // nothing to map (and an empty file cannot be)
    }
    // While the view exists the file cannot be cut shorter: it never reads as anything else.
    const HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view =
        section != nullptr ? MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (view == nullptr) {
        reason = reason_of(GetLastError());
        if (section != nullptr) {
            CloseHandle(section);
        }
        return false;
    }
    mapping.data_ = static_cast<const char*>(view);
    mapping.size_ = static_cast<std::size_t>(size.QuadPart);
    mapping.handle_ = reinterpret_cast<std::intptr_t>(section);
    return true;
}

bool File::write_all(std::string_view data, std::string& reason) {
    while (!data.empty()) {
        const DWORD chunk = data.size() > 0x1000000 ? 0x1000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data.data(), chunk, &written, nullptr)) {
            reason = reason_of(GetLastError());
            return false;
        }
        if (written == 0) {
            reason = "nothing could be written";
            return false;
        }
        data.remove_prefix(written);
    }
    return true;
}

void Mapping::release() noexcept {
    if (data_ != nullptr) {
        UnmapViewOfFile(data_);
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
    data_ = nullptr;
    size_ = 0;
    handle_ = 0;
}

bool Mapping::damaged() const {
    return false;
}

bool File::mode(FileMode& mode) const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info)) {
        return false;
    }
    mode.bits = info.dwFileAttributes;
    mode.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

bool File::set_mode(const FileMode& mode, std::string& reason) {
    // Only the attributes a user sets; a read-only header is never replaced.
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO info;
    std::memset(&info, 0, sizeof info);
    info.FileAttributes = (mode.bits & kept) != 0 ? (mode.bits & kept) : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), FileBasicInfo, &info,
                                    sizeof info)) {
        reason = reason_of(GetLastError());
        return false;
    }
    return true;
}

bool File::modified(std::int64_t& time) const {
    FILETIME written;
    if (!GetFileTime(reinterpret_cast<HANDLE>(handle_), nullptr, nullptr, &written)) {
        return false;
    }
    time = static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                     written.dwLowDateTime);
    return true;
}

bool File::set_modified(std::int64_t time, std::string& reason) {
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time));
    written.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) >> 32);
    if (!SetFileTime(reinterpret_cast<HANDLE>(handle_), nullptr, nullptr, &written)) {
        reason = reason_of(GetLastError());
        return false;
    }
    return true;
}

bool File::close(std::string& reason) {
    if (handle_ == -1) {
        return true;
    }
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    if (!CloseHandle(h)) {
        reason = reason_of(GetLastError());
        return false;
    }
    return true;
}

bool rename_over(const std::string& from, const std::string& to, bool& busy, std::string& reason) {
    busy = false;
    if (!MoveFileExW(system_path(from).c_str(), system_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        // A file that another process has open cannot be replaced; Wine says "access denied".
        busy = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
               error == ERROR_LOCK_VIOLATION;
        reason = reason_of(error);
        return false;
    }
    return true;
}

void remove_file(const std::string& path) {
    DeleteFileW(system_path(path).c_str());
}

unsigned long process_id() {
    return GetCurrentProcessId();
}

bool may_be_writing(unsigned long id, const std::string& path) {
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    }
    bool writing = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    FILETIME created;
    FILETIME ignored[3];
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (writing && GetProcessTimes(process, &created, &ignored[0], &ignored[1], &ignored[2]) &&
        GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &file)) {
        // A process that started after the file was last written has only its id in common
        // with the one that wrote it (Wine gives ids again at once).
        writing = CompareFileTime(&created, &file.ftLastWriteTime) <= 0;
    }
    CloseHandle(process);
    return writing;
}

bool list_folder(const std::string& folder, std::vector<std::string>& names) {
    std::wstring pattern = system_path(folder.empty() ? std::string(".") : folder);
    while (!pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/')) {
        pattern.pop_back(); // "\\?\" paths are taken as they are: no doubled separator
    }
    pattern += L"\\*";
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        std::string name;
        if (narrow(found.cFileName, name)) {
            names.push_back(name);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

void sleep_ms(unsigned ms) {
    Sleep(ms);
}

namespace {

// The temporary file's path for the console control handler, which runs on a thread of its own.
CRITICAL_SECTION watched_lock;
std::wstring* watched = nullptr;

BOOL WINAPI on_console_event(DWORD) {
    EnterCriticalSection(&watched_lock);
    if (watched != nullptr) {
        DeleteFileW(watched->c_str()); // gone when the last handle closes, at the process's end
    }
    LeaveCriticalSection(&watched_lock);
    return FALSE; // on to the default handler, which ends the process
}

} // namespace

void handle_interruptions() {
    InitializeCriticalSection(&watched_lock);
    watched = new std::wstring();
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void watch_temporary(const std::string& path) {
    if (watched == nullptr) {
        return;
    }
    const std::wstring p = system_path(path);
    EnterCriticalSection(&watched_lock);
    *watched = p;
    LeaveCriticalSection(&watched_lock);
}

void forget_temporary() {
    if (watched == nullptr) {
        return;
    }
    EnterCriticalSection(&watched_lock);
    watched->clear();
    LeaveCriticalSection(&watched_lock);
}

struct Worker::State {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    void (*job)(void*) = nullptr;
    void* argument = nullptr;
    bool busy = false; // a job was given and is not done
    bool ending = false;
    HANDLE thread = nullptr;

    void wait_until_idle() {
        while (busy) {
            SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
        }
    }

    static DWORD WINAPI run_jobs(void* p) {
        State& s = *static_cast<State*>(p);
        AcquireSRWLockExclusive(&s.lock);
        while (true) {
            while (!s.busy && !s.ending) {
                SleepConditionVariableSRW(&s.changed, &s.lock, INFINITE, 0);
            }
            if (!s.busy) {
                break;
            }
            ReleaseSRWLockExclusive(&s.lock);
            s.job(s.argument);
            AcquireSRWLockExclusive(&s.lock);
            s.busy = false;
            WakeAllConditionVariable(&s.changed);
        }
        ReleaseSRWLockExclusive(&s.lock);
        return 0;
    }
};

Worker::Worker() : state_(new State) {
    state_->thread = CreateThread(nullptr, 0, &State::run_jobs, state_.get(), 0, nullptr);
}

Worker::~Worker() {
    if (state_->thread != nullptr) {
        AcquireSRWLockExclusive(&state_->lock);
        state_->ending = true;
        WakeAllConditionVariable(&state_->changed);
        ReleaseSRWLockExclusive(&state_->lock);
        WaitForSingleObject(state_->thread, INFINITE); // after the job
        CloseHandle(state_->thread);
    }
}

void Worker::run(void (*job)(void*), void* argument) {
    if (state_->thread == nullptr) {
        job(argument);
        return;
    }
    AcquireSRWLockExclusive(&state_->lock);
    state_->wait_until_idle();
    state_->job = job;
    state_->argument = argument;
    state_->busy = true;
    WakeAllConditionVariable(&state_->changed);
    ReleaseSRWLockExclusive(&state_->lock);
}

void Worker::wait() {
    if (state_->thread != nullptr) {
        AcquireSRWLockExclusive(&state_->lock);
        state_->wait_until_idle();
        ReleaseSRWLockExclusive(&state_->lock);
    }
}

bool same_file(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* paths[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        Handle file(CreateFileW(system_path(*paths[i]).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.valid() || !GetFileInformationByHandle(file.get(), &info[i])) {
            return false;
        }
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string absolute_path(const std::string& path) {
    std::string full;
    return narrow(full_path(widen(path)), full) ? full : path;
}

} // namespace keltrop::platform
