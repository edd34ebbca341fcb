// uidriver: drives the windows of other processes in the same Wine session, the way a UI
// automation tool would. One JSON object per line on stdin, one JSON reply per line on stdout.
// Every reply carries "ok"; failures carry "error" and never end the driver.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "json.h"
#include "win32_helpers.h"

namespace {

using json::Builder;
using json::Object;
using json::Value;

// Carries the message of a failed request. main catches it and turns it into a reply with "ok":
// false and this text as "error", so the driver goes on reading requests.
struct Failure {
    std::string what;
};

// Every check in the command handlers ends here. The throw unwinds out of the handler, so nothing
// after a fail call in that handler runs.
[[noreturn]] void fail(const std::string& what) {
    throw Failure{what};
}

// Adds the thread's last error code to the call name. It must run before any other API call can
// overwrite GetLastError, which is why spawn saves the error and restores it.
std::string last_error(const char* call) {
    return std::string(call) + " failed, GetLastError " + std::to_string(GetLastError());
}

// A key whose value is JSON null counts as absent, so {"pid": null} behaves like leaving "pid" out
// and falls back to the default.
const Value* find(const Object& req, const char* name) {
    auto it = req.find(name);
    if (it == req.end() || it->second.kind == Value::Null)
        return nullptr;
    return &it->second;
}

// Reads an optional integer. Absent or null gives fallback, true and false give 1 and 0, and any
// other non-number kind fails the request. For example {"visible": true} and {"visible": 1} both
// read as 1.
long long integer(const Object& req, const char* name, long long fallback) {
    const Value* v = find(req, name);
    if (!v)
        return fallback;
    if (v->kind == Value::Bool)
        return v->b ? 1 : 0;
    if (v->kind != Value::Number)
        fail(std::string("'") + name + "' must be a number");
    return v->integer;
}

// Presence is checked first, so a missing field is reported as "missing 'name'" instead of quietly
// taking the fallback 0.
long long required_integer(const Object& req, const char* name) {
    if (!find(req, name))
        fail(std::string("missing '") + name + "'");
    return integer(req, name, 0);
}

// Nonzero means set. Absent, null, false and 0 all read as false.
bool flag(const Object& req, const char* name) {
    return integer(req, name, 0) != 0;
}

// Returns a pointer into the request object, so it is valid only while req lives. It is null when
// the key is absent or null.
const std::wstring* text(const Object& req, const char* name) {
    const Value* v = find(req, name);
    if (!v)
        return nullptr;
    if (v->kind != Value::String)
        fail(std::string("'") + name + "' must be a string");
    return &v->str;
}

// Unlike text, this copies the string out, so the result can outlive the request.
std::wstring required_text(const Object& req, const char* name) {
    const std::wstring* t = text(req, name);
    if (!t)
        fail(std::string("missing '") + name + "'");
    return *t;
}

// Window handles travel as plain JSON numbers (see id_of). The number is cast back and checked
// with IsWindow, so a stale or made-up value fails before any message is sent.
HWND window(const Object& req, const char* name = "hwnd") {
    HWND h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(required_integer(req, name)));
    if (!IsWindow(h))
        fail(std::string("'") + name + "' is not a window");
    return h;
}

// The inverse of window(): the handle's bits as a number. A null handle becomes 0, which replies
// use to mean "none".
long long id_of(HWND h) {
    return static_cast<long long>(reinterpret_cast<UINT_PTR>(h));
}

// Rectangles are sent as [left, top, width, height], not with right and bottom. For example, left
// 10, top 20, right 110, bottom 70 gives [10,20,100,50].
std::string rect_json(const RECT& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top) + "]";
}

// GetClassNameW truncates class names longer than 255 characters. On failure n is 0 and the result
// is empty.
std::wstring class_of(HWND h) {
    wchar_t buf[256];
    int n = GetClassNameW(h, buf, 256);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Window text through the window's own WM_GETTEXT, so that controls answer for themselves.
// How long a message sent to another program's window may take. A UI thread can be busy for a
// few seconds (a file dialog returning, a generator run); requests may set their own "timeout".
DWORD g_send_timeout = 10000;

// Asks for the length first, then reads into a buffer two characters longer so the terminator
// fits. SMTO_ABORTIFHUNG makes a hung target fail the request instead of stalling the driver. The
// returned count is capped at len+1, which stays inside the buffer; for example len 5 gives a
// buffer of 7 and keeps at most 6 characters.
std::wstring text_of(HWND h, DWORD timeout_ms = g_send_timeout) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeout_ms, &len))
        fail("WM_GETTEXTLENGTH timed out");
    std::vector<wchar_t> buf(len + 2, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, timeout_ms, &got))
        fail("WM_GETTEXT timed out");
    if (got > len + 1)
        got = len + 1;
    return std::wstring(buf.data(), got);
}

// Writes two lowercase hex digits per byte, high nibble first, so byte 0xC4 becomes "c4". It lets
// ANSI text be reported byte for byte, whatever the code page.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Converts bytes in the driver's ANSI code page to UTF-16 with two calls: the first sizes the
// buffer and the second fills it.
std::wstring from_acp(const std::string& a) {
    if (a.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, a.c_str(), static_cast<int>(a.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, a.c_str(), static_cast<int>(a.size()), &out[0], n);
    return out;
}

// The inverse of hex. It accepts either letter case; an odd length or a non-hex character fails
// the whole request. For example L"4a" gives one byte of value 74.
std::string unhex(const std::wstring& h) {
    if (h.size() % 2)
        fail("odd hex length");
    // fail is noreturn, so the lambda needs no return after it.
    auto nib = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
        fail("bad hex digit");
    };
    std::string out;
    for (size_t i = 0; i < h.size(); i += 2)
        out += static_cast<char>(nib(h[i]) * 16 + nib(h[i + 1]));
    return out;
}

// GA_ROOT walks up the parent chain to the top-level window. If it returns null, the window itself
// is used.
HWND top_level_of(HWND h) {
    HWND root = GetAncestor(h, GA_ROOT);
    return root ? root : h;
}

// Describes one window as a JSON object. "rect" is in screen coordinates, "crect" is the same
// rectangle relative to top's client area, and "client" is the window's own client rectangle with
// origin 0,0. The parent is reported as 0 for top-level windows, whose GA_PARENT is the desktop.
// Text is optional because text_of sends messages to the owning thread and can block until the
// timeout.
std::string window_json(HWND h, HWND top, int depth, int index, bool with_text) {
    RECT wr{};
    GetWindowRect(h, &wr);
    RECT cr = wr;
    // MapWindowPoints treats the RECT as two POINTs, converting both corners from screen
    // coordinates to top's client coordinates.
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&cr), 2);
    RECT client{};
    GetClientRect(h, &client);
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(h, &pid);
    Builder b;
    b.num("hwnd", id_of(h))
        .num("parent",
             id_of(GetAncestor(h, GA_PARENT) == GetDesktopWindow() ? nullptr
                                                                   : GetAncestor(h, GA_PARENT)))
        .num("owner", id_of(GetWindow(h, GW_OWNER)))
        .num("depth", depth)
        .num("index", index)
        .str("class", class_of(h))
        .num("id", static_cast<long long>(GetWindowLongPtrW(h, GWLP_ID)))
        .raw("rect", rect_json(wr))
        .raw("crect", rect_json(cr))
        .raw("client", rect_json(client))
        .num("style", static_cast<long long>(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE))))
        .num("exstyle", static_cast<long long>(static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE))))
        .boolean("visible", IsWindowVisible(h) != FALSE)
        .boolean("enabled", IsWindowEnabled(h) != FALSE)
        .num("pid", pid)
        .num("tid", tid);
    if (with_text)
        b.str("text", text_of(h));
    return b.done();
}

// Walks the whole child tree depth first, writing each window before its descendants, with its
// z-order position among its siblings as index. first is shared across the recursion, so commas go
// between all entries and not per level.
void collect_children(HWND parent, HWND top, int depth, std::string& out, bool& first) {
    int index = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++index) {
        out += first ? "" : ",";
        first = false;
        out += window_json(c, top, depth, index, true);
        collect_children(c, top, depth + 1, out, first);
    }
}

// Filters for EnumWindows, where each null or zero field means "any". found keeps windows in the
// order EnumWindows reports them.
struct TopQuery {
    const std::wstring* cls = nullptr;
    const std::wstring* title = nullptr;
    DWORD pid = 0;
    bool visible_only = false;
    std::vector<HWND> found;
};

// Returns TRUE on every path, so the enumeration never stops early and every matching top-level
// window is collected.
BOOL CALLBACK top_proc(HWND h, LPARAM lp) {
    auto* q = reinterpret_cast<TopQuery*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (q->pid && pid != q->pid)
        return TRUE;
    if (q->visible_only && !IsWindowVisible(h))
        return TRUE;
    if (q->cls && class_of(h) != *q->cls)
        return TRUE;
    // The title must match exactly, including case.
    if (q->title) {
        // Internal text: never blocks on a hung window.
        wchar_t buf[512];
        // Titles of 512 characters or more are cut to 511 here and therefore never match a longer
        // title.
        int n = InternalGetWindowText(h, buf, 512);
        if (std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0) != *q->title)
            return TRUE;
    }
    q->found.push_back(h);
    return TRUE;
}

// Builds the filter from the optional "class", "title", "pid" and "visible" fields. find, windows
// and launch all share this filtering.
std::vector<HWND> top_levels(const Object& req) {
    TopQuery q;
    q.cls = text(req, "class");
    q.title = text(req, "title");
    q.pid = static_cast<DWORD>(integer(req, "pid", 0));
    q.visible_only = flag(req, "visible");
    EnumWindows(top_proc, reinterpret_cast<LPARAM>(&q));
    return q.found;
}

// Painted: visible, and neither it nor any visible descendant has a pending update region.
bool has_pending_paint(HWND h) {
    // An invisible window counts as having nothing to paint, so hidden children never hold up
    // wait_painted.
    if (!IsWindowVisible(h))
        return false;
    // With a null rectangle, GetUpdateRect only reports whether an update region exists, without
    // validating it.
    if (GetUpdateRect(h, nullptr, FALSE))
        return true;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (has_pending_paint(c))
            return true;
    return false;
}

// Polls every millisecond until the window is visible and nothing below it has a pending update
// region, or until the deadline passes. The deadline is absolute, in now_ms time.
bool wait_painted(HWND h, double deadline) {
    for (;;) {
        if (IsWindowVisible(h) && !has_pending_paint(h))
            return true;
        if (now_ms() > deadline)
            return false;
        Sleep(1);
    }
}

// Process handles of the programs spawn started, keyed by pid. They stay open for the driver's
// lifetime, so wait_exit, kill and the rest can still reach a child that has already ended, for
// example to read its exit code.
std::map<DWORD, HANDLE> g_children;

// For a spawned child, this duplicates the kept handle with the requested access instead of
// reopening the process by pid. Otherwise it falls back to OpenProcess. Either way the caller owns
// the returned handle and must close it.
HANDLE open_process(DWORD pid, DWORD access) {
    auto it = g_children.find(pid);
    if (it != g_children.end()) {
        HANDLE dup = nullptr;
        DuplicateHandle(GetCurrentProcess(), it->second, GetCurrentProcess(), &dup, access, FALSE,
                        0);
        if (dup)
            return dup;
    }
    HANDLE p = OpenProcess(access, FALSE, pid);
    if (!p)
        fail(last_error("OpenProcess"));
    return p;
}

// The handle is inheritable so it can become a child's standard handle. Writing creates or
// truncates the file; reading needs it to exist. Sharing in both directions lets a test read a
// child's output file while the child is still writing it.
HANDLE inheritable_file(const std::wstring& path, bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail(last_error("CreateFileW"));
    return h;
}

// Children get their own standard handles: left to inherit, a child's output would land in
// this driver's reply stream.
// detached: without the driver's console, as the shell starts a program.
PROCESS_INFORMATION spawn(const std::wstring& cmdline, const std::wstring* cwd,
                          const std::wstring* stdout_path, bool detached = false) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // STARTF_USESTDHANDLES makes the child use exactly the three handles set below.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inheritable_file(L"NUL", false);
    // Without a "stdout" path, the child's output goes to NUL.
    si.hStdOutput = inheritable_file(stdout_path ? *stdout_path : L"NUL", true);
    si.hStdError = inheritable_file(L"NUL", true);
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> line(cmdline.begin(), cmdline.end());
    line.push_back(L'\0');
    // Handle inheritance must be on for the three handles to reach the child. The driver's own
    // standard handles do not reach it because main clears their inherit flag.
    BOOL created = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                  detached ? DETACHED_PROCESS : 0, nullptr,
                                  cwd ? cwd->c_str() : nullptr, &si, &pi);
    // The error is saved at once because the CloseHandle calls below can overwrite it.
    DWORD error = GetLastError();
    // The child has its own copies by now, so the driver closes its copies on success and on
    // failure alike.
    CloseHandle(si.hStdInput);
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (!created) {
        SetLastError(error);
        fail(last_error("CreateProcessW"));
    }
    // Only the process handle is kept; it goes into g_children and is not closed here. A later
    // spawn that gets the same pid replaces the entry.
    CloseHandle(pi.hThread);
    g_children[pi.dwProcessId] = pi.hProcess;
    return pi;
}

// Reads the memory counters of any process the driver can open. All values are in bytes.
std::string memory_json(DWORD pid) {
    HANDLE p = open_process(pid, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    BOOL ok = GetProcessMemoryInfo(p, &pmc, sizeof pmc);
    CloseHandle(p);
    if (!ok)
        fail(last_error("GetProcessMemoryInfo"));
    return Builder()
        .num("peak_working_set", static_cast<long long>(pmc.PeakWorkingSetSize))
        .num("working_set", static_cast<long long>(pmc.WorkingSetSize))
        .num("peak_pagefile", static_cast<long long>(pmc.PeakPagefileUsage))
        .num("pagefile", static_cast<long long>(pmc.PagefileUsage))
        .done();
}

// --- Version resources -----------------------------------------------------------------------

// One node of a version block: length, value length, type, key, value, children.
struct VerNode {
    // start and end span the node's whole stated length. value and children point inside that
    // span, and read_node clamps them to end.
    const BYTE* start;
    const BYTE* end;
    WORD value_length;
    WORD type;
    std::wstring key;
    const BYTE* value;
    const BYTE* children;
};

// Rounds p up to the next 4-byte boundary, measured from base, the start of the version block. For
// example offset 13 becomes 16, and offset 16 stays 16.
const BYTE* align4(const BYTE* base, const BYTE* p) {
    size_t off = static_cast<size_t>(p - base);
    return base + ((off + 3) & ~static_cast<size_t>(3));
}

// Reads the node at p without going past limit. The first three WORDs are length, value length and
// type; a length under 6, or one running past limit, rejects the node. The key is the UTF-16
// string that follows, read up to its terminator or the node's end. The value starts at the next
// 4-byte boundary after the key.
bool read_node(const BYTE* base, const BYTE* p, const BYTE* limit, VerNode& n) {
    if (p + 6 > limit)
        return false;
    WORD len = *reinterpret_cast<const WORD*>(p);
    if (len < 6 || p + len > limit)
        return false;
    n.start = p;
    n.end = p + len;
    n.value_length = reinterpret_cast<const WORD*>(p)[1];
    n.type = reinterpret_cast<const WORD*>(p)[2];
    const wchar_t* k = reinterpret_cast<const wchar_t*>(p + 6);
    n.key.clear();
    while (reinterpret_cast<const BYTE*>(k + 1) <= n.end && *k)
        n.key += *k++;
    n.value = align4(base, reinterpret_cast<const BYTE*>(k + 1));
    // Type 1 marks a text value whose length counts UTF-16 characters, so it is doubled to get
    // bytes; otherwise the length is already in bytes. For example value_length 6 with type 1
    // gives 12 bytes.
    size_t vbytes = n.type == 1 ? n.value_length * 2u : n.value_length;
    n.children = align4(base, n.value + vbytes);
    // Clamping keeps value and children inside the node even when the stated value length overruns
    // it. children equal to end then means the node has no children.
    if (n.value > n.end)
        n.value = n.end;
    if (n.children > n.end)
        n.children = n.end;
    return true;
}

// Calls f for each child node in order, from children to the parent's end, stepping to each
// child's 4-byte-aligned end. The next <= p check stops the loop when a step would not advance, so
// a bad length cannot make it loop forever.
template <typename F> void each_child(const BYTE* base, const VerNode& parent, F f) {
    const BYTE* p = parent.children;
    VerNode c;
    while (p < parent.end && read_node(base, p, parent.end, c)) {
        f(c);
        const BYTE* next = align4(base, c.end);
        if (next <= p)
            break;
        p = next;
    }
}

// Every string table with its entries in stored order, read from the block itself, so that
// present-but-empty values and the order of keys are visible too.
std::string string_tables_json(const BYTE* base, size_t size) {
    // Walks root, then StringFileInfo, then each table, then its strings, producing {"table
    // key":[["key","value"],...],...}, with each table under its own key.
    VerNode root;
    std::string out = "{";
    bool first_table = true;
    // A block too short for even the root header gives an empty object.
    if (!read_node(base, base, base + size, root))
        return "{}";
    each_child(base, root, [&](const VerNode& sfi) {
        // Only StringFileInfo children are read here; the translations come separately, through
        // the query API.
        if (sfi.key != L"StringFileInfo")
            return;
        each_child(base, sfi, [&](const VerNode& table) {
            out += first_table ? "" : ",";
            first_table = false;
            out += json::quote(table.key) + ":[";
            bool first = true;
            each_child(base, table, [&](const VerNode& s) {
                std::wstring v;
                const wchar_t* w = reinterpret_cast<const wchar_t*>(s.value);
                // The value is read up to value_length characters, the node's end or the first
                // null, whichever comes first, so an empty value becomes "".
                for (WORD i = 0; i < s.value_length &&
                                 reinterpret_cast<const BYTE*>(w + i + 1) <= s.end && w[i];
                     ++i)
                    v += w[i];
                out += first ? "[" : ",[";
                first = false;
                out += json::quote(s.key) + "," + json::quote(v) + "]";
            });
            out += "]";
        });
    });
    return out + "}";
}

// The reply is built here rather than through the ok builder, so "ok" is added explicitly. A file
// without a version resource still succeeds, with "present": false and size 0.
std::string version_json(const Object& req) {
    std::wstring path = required_text(req, "path");
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    Builder b;
    b.boolean("ok", true).num("size", size);
    if (size == 0)
        return b.boolean("present", false).done();
    std::vector<BYTE> block(size + 4, 0);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        fail(last_error("GetFileVersionInfoW"));
    b.boolean("present", true);

    VS_FIXEDFILEINFO* ffi = nullptr;
    UINT len = 0;
    // The "\\" query returns the fixed-size info. It is used only when a whole VS_FIXEDFILEINFO
    // comes back.
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&ffi), &len) && ffi &&
        len >= sizeof *ffi) {
        // Member pointers let one loop write all thirteen DWORD fields under their JSON names.
        static const std::pair<const char*, DWORD VS_FIXEDFILEINFO::*> fields[] = {
            {"signature", &VS_FIXEDFILEINFO::dwSignature},
            {"struc_version", &VS_FIXEDFILEINFO::dwStrucVersion},
            {"file_version_ms", &VS_FIXEDFILEINFO::dwFileVersionMS},
            {"file_version_ls", &VS_FIXEDFILEINFO::dwFileVersionLS},
            {"product_version_ms", &VS_FIXEDFILEINFO::dwProductVersionMS},
            {"product_version_ls", &VS_FIXEDFILEINFO::dwProductVersionLS},
            {"flags_mask", &VS_FIXEDFILEINFO::dwFileFlagsMask},
            {"flags", &VS_FIXEDFILEINFO::dwFileFlags},
            {"os", &VS_FIXEDFILEINFO::dwFileOS},
            {"type", &VS_FIXEDFILEINFO::dwFileType},
            {"subtype", &VS_FIXEDFILEINFO::dwFileSubtype},
            {"date_ms", &VS_FIXEDFILEINFO::dwFileDateMS},
            {"date_ls", &VS_FIXEDFILEINFO::dwFileDateLS},
        };
        Builder fixed;
        for (const auto& [name, field] : fields)
            fixed.num(name, ffi->*field);
        b.raw("fixed", fixed.done());
    } else {
        b.null("fixed");
    }

    std::string translations = "[";
    WORD* tr = nullptr;
    // Translation is an array of WORD pairs, and len is in bytes. The loop covers len/2 WORDs and
    // writes a pair only while both halves fit. For example len 8 gives 4 WORDs, i = 0 and 2, and
    // two pairs.
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr),
                       &len) &&
        tr) {
        for (UINT i = 0; i + 1 < len / 2; i += 2)
            translations +=
                (i ? ",[" : "[") + std::to_string(tr[i]) + "," + std::to_string(tr[i + 1]) + "]";
    }
    b.raw("translations", translations + "]");
    // string_tables_json walks the block itself, bounded by the size the API reported.
    b.raw("tables", string_tables_json(block.data(), size));

    // The same strings through the query API, the way a program reads its own version.
    const Value* keys = find(req, "keys");
    const std::wstring* table = text(req, "table");
    // Runs only when both "table" and an array "keys" are given. Each key maps to its queried
    // string, to "" when the query succeeds without a value, or to null when the query fails.
    if (table && keys && keys->kind == Value::Array) {
        std::string q = "{";
        bool first = true;
        for (const std::wstring& k : keys->items) {
            std::wstring sub = L"\\StringFileInfo\\" + *table + L"\\" + k;
            wchar_t* value = nullptr;
            UINT vlen = 0;
            std::string v = "null";
            if (VerQueryValueW(block.data(), sub.c_str(), reinterpret_cast<void**>(&value), &vlen))
                v = json::quote(vlen && value ? std::wstring(value) : std::wstring());
            q += (first ? "" : ",") + json::quote(k) + ":" + v;
            first = false;
        }
        b.raw("query", q + "}");
    }
    return b.done();
}

// --- Commands --------------------------------------------------------------------------------

// Each command answers a request with its reply; ok already carries "ok": true.
using Handler = std::string (*)(const Object& req, Builder& ok);

// Reports the driver's own pid, a cheap check that the driver is up and answering.
std::string cmd_ping(const Object&, Builder& ok) {
    return ok.num("pid", GetCurrentProcessId()).done();
}

// Reports the code pages and locale ids of the driver's session. These decide how ANSI text
// converts in from_acp and narrow.
std::string cmd_acp(const Object&, Builder& ok) {
    return ok.num("acp", GetACP())
        .num("oemcp", GetOEMCP())
        .num("lcid", GetUserDefaultLCID())
        .num("thread_locale", GetThreadLocale())
        .num("ui_language", GetUserDefaultUILanguage())
        .done();
}

// Reports the full screen size and the work area, the screen minus the taskbars. The work area is
// given as [left, top, width, height].
std::string cmd_screen(const Object&, Builder& ok) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return ok.num("cx", GetSystemMetrics(SM_CXSCREEN))
        .num("cy", GetSystemMetrics(SM_CYSCREEN))
        .raw("work", rect_json(work))
        .done();
}

// Size of a text in a given font, to tell whether a control is wide enough for it.
std::string cmd_textextent(const Object& req, Builder& ok) {
    // Measures on the screen DC. A negative height (the default is -11) asks CreateFontW for the
    // character height in pixels rather than the cell height. The font is selected out before it
    // is deleted.
    HDC dc = GetDC(nullptr);
    HFONT font =
        CreateFontW(static_cast<int>(integer(req, "height", -11)), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                    FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, required_text(req, "face").c_str());
    HGDIOBJ old = SelectObject(dc, font);
    std::wstring t = required_text(req, "text");
    SIZE size{};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return ok.num("cx", size.cx).num("cy", size.cy).done();
}

// Polls every 5 ms until a top-level window matches the filters or "timeout" (default 5000 ms)
// passes. It reports the first match in enumeration order and how many windows matched.
std::string cmd_find(const Object& req, Builder& ok) {
    double deadline = now_ms() + static_cast<double>(integer(req, "timeout", 5000));
    for (;;) {
        std::vector<HWND> found = top_levels(req);
        if (!found.empty()) {
            DWORD pid = 0;
            GetWindowThreadProcessId(found[0], &pid);
            return ok.num("hwnd", id_of(found[0]))
                .num("pid", pid)
                .num("count", static_cast<long long>(found.size()))
                .done();
        }
        if (now_ms() > deadline)
            fail("no such window");
        Sleep(5);
    }
}

// Lists matching top-level windows without their descendants. depth and index are 0, and crect is
// relative to each window itself. Text is included only when "text" is set, because reading it
// sends messages.
std::string cmd_windows(const Object& req, Builder& ok) {
    std::string list = "[";
    bool first = true;
    for (HWND h : top_levels(req)) {
        list += first ? "" : ",";
        first = false;
        list += window_json(h, h, 0, 0, flag(req, "text"));
    }
    return ok.raw("windows", list + "]").done();
}

// Returns the whole tree below "hwnd". crect is relative to its top-level window, so child
// coordinates match those of that window's client area.
std::string cmd_children(const Object& req, Builder& ok) {
    HWND h = window(req);
    std::string list = "[";
    bool first = true;
    collect_children(h, top_level_of(h), 0, list, first);
    return ok.raw("children", list + "]").done();
}

std::string cmd_info(const Object& req, Builder& ok) {
    HWND h = window(req);
    return ok.raw("window", window_json(h, top_level_of(h), 0, 0, true)).done();
}

// By default the text comes as UTF-16 through text_of. With "ansi", the ANSI messages are used, so
// the reply shows the bytes the control gives an ANSI caller, both decoded in the driver's code
// page and as hex.
std::string cmd_gettext(const Object& req, Builder& ok) {
    HWND h = window(req);
    if (!flag(req, "ansi"))
        return ok.str("text", text_of(h)).done();
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutA(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, g_send_timeout, &len))
        fail("WM_GETTEXTLENGTH timed out");
    // The reported length is doubled and room is added for a terminator, which allows for
    // double-byte characters.
    std::vector<char> buf(len * 2 + 2, '\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, g_send_timeout, &got))
        fail("WM_GETTEXT timed out");
    // got is capped below the buffer size, so the terminator is left out even when the window
    // reports a full buffer.
    std::string bytes(buf.data(), got < buf.size() ? got : buf.size() - 1);
    return ok.str("text", from_acp(bytes)).str("hex", hex(bytes)).done();
}

std::string cmd_settext(const Object& req, Builder& ok) {
    HWND h = window(req);
    DWORD_PTR result = 0;
    BOOL sent;
    // With "ansi", the bytes come from "hex" when it is given, otherwise from "text" converted to
    // the driver's ANSI code page. "hex" lets a test send byte sequences of its own choosing.
    if (flag(req, "ansi")) {
        const std::wstring* raw = text(req, "hex");
        std::string bytes = raw ? unhex(*raw) : narrow(required_text(req, "text"), CP_ACP);
        sent = SendMessageTimeoutA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(bytes.c_str()),
                                   SMTO_ABORTIFHUNG, g_send_timeout, &result);
    } else {
        std::wstring t = required_text(req, "text");
        sent = SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()),
                                   SMTO_ABORTIFHUNG, g_send_timeout, &result);
    }
    if (!sent)
        fail("WM_SETTEXT timed out");
    // "result" is the window's own return value for WM_SETTEXT.
    return ok.num("result", static_cast<long long>(result)).done();
}

// Sent messages report their result and how long the window took to answer.
std::string deliver(const Object& req, Builder& ok, UINT msg, bool post) {
    HWND h = window(req);
    // Both parameters are plain numbers from the request; a pointer in them would be an address in
    // the driver's memory, not in the target's.
    WPARAM wp = static_cast<WPARAM>(integer(req, "wparam", 0));
    LPARAM lp = static_cast<LPARAM>(integer(req, "lparam", 0));
    // Posting returns at once, with no result and no timing.
    if (post) {
        if (!PostMessageW(h, msg, wp, lp))
            fail(last_error("PostMessageW"));
        return ok.done();
    }
    DWORD_PTR result = 0;
    double t0 = now_ms();
    // When the request has no "timeout", this send waits 5000 ms, while text reads in the same
    // request wait g_send_timeout's default of 10000 ms.
    if (!SendMessageTimeoutW(h, msg, wp, lp, SMTO_ABORTIFHUNG,
                             static_cast<UINT>(integer(req, "timeout", 5000)), &result))
        fail("SendMessageTimeout timed out or failed");
    return ok.num("result", static_cast<long long>(result))
        .real("elapsed_ms", now_ms() - t0)
        .done();
}

std::string cmd_send(const Object& req, Builder& ok) {
    return deliver(req, ok, static_cast<UINT>(required_integer(req, "msg")), false);
}

std::string cmd_post(const Object& req, Builder& ok) {
    return deliver(req, ok, static_cast<UINT>(required_integer(req, "msg")), true);
}

// BM_CLICK is sent by default, so the reply waits until the button has handled the click. With
// "post" the reply returns at once.
std::string cmd_click(const Object& req, Builder& ok) {
    return deliver(req, ok, BM_CLICK, flag(req, "post"));
}

// GetGUIThreadInfo on the thread that owns the window reports that thread's focus, active, capture
// and caret windows, which GetFocus in another process would not show. The foreground window is
// system-wide.
std::string cmd_focus(const Object& req, Builder& ok) {
    HWND h = window(req);
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &gti))
        fail(last_error("GetGUIThreadInfo"));
    ok.num("focus", id_of(gti.hwndFocus))
        .num("active", id_of(gti.hwndActive))
        .num("capture", id_of(gti.hwndCapture))
        .num("caret", id_of(gti.hwndCaret))
        .num("foreground", id_of(GetForegroundWindow()));
    if (gti.hwndFocus)
        ok.str("focus_class", class_of(gti.hwndFocus));
    return ok.done();
}

std::string cmd_foreground(const Object& req, Builder& ok) {
    // The system may refuse SetForegroundWindow. The reply reports the result instead of failing
    // the request.
    return ok.boolean("result", SetForegroundWindow(window(req)) != FALSE).done();
}

std::string cmd_move(const Object& req, Builder& ok) {
    HWND h = window(req);
    RECT r{};
    GetWindowRect(h, &r);
    // Each of x, y, w and h defaults to the window's current screen rectangle, so a request with
    // only "w" changes just the width.
    int x = static_cast<int>(integer(req, "x", r.left));
    int y = static_cast<int>(integer(req, "y", r.top));
    int w = static_cast<int>(integer(req, "w", r.right - r.left));
    int hh = static_cast<int>(integer(req, "h", r.bottom - r.top));
    if (!SetWindowPos(h, nullptr, x, y, w, hh, SWP_NOZORDER | SWP_NOACTIVATE))
        fail(last_error("SetWindowPos"));
    return ok.done();
}

std::string cmd_pidof(const Object& req, Builder& ok) {
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(window(req), &pid);
    return ok.num("pid", pid).num("tid", tid).done();
}

// Wine keeps the X window of a top-level as a window property.
std::string cmd_xid(const Object& req, Builder& ok) {
    HANDLE prop = GetPropW(window(req), L"__wine_x11_whole_window");
    // The property holds the X window id as a handle value. It reads as 0 when the property is
    // absent.
    return ok.num("xid", static_cast<long long>(reinterpret_cast<UINT_PTR>(prop))).done();
}

std::string cmd_spawn(const Object& req, Builder& ok) {
    // Returns right after CreateProcess, without waiting for a window. The pid can then be used
    // with wait_exit, kill, idle and meminfo.
    PROCESS_INFORMATION pi = spawn(required_text(req, "cmdline"), text(req, "cwd"),
                                   text(req, "stdout"), flag(req, "detached"));
    return ok.num("pid", pi.dwProcessId).done();
}

DWORD pid_of(const Object& req) {
    return static_cast<DWORD>(required_integer(req, "pid"));
}

std::string cmd_wait_exit(const Object& req, Builder& ok) {
    HANDLE p = open_process(pid_of(req), SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION);
    DWORD w = WaitForSingleObject(p, static_cast<DWORD>(integer(req, "timeout", 5000)));
    DWORD code = 0;
    GetExitCodeProcess(p, &code);
    CloseHandle(p);
    // "exited" is true only when the process ended within the timeout. The code is reported only
    // then, since GetExitCodeProcess gives STILL_ACTIVE before exit.
    ok.boolean("exited", w == WAIT_OBJECT_0);
    if (w == WAIT_OBJECT_0)
        ok.num("code", code);
    return ok.done();
}

std::string cmd_kill(const Object& req, Builder& ok) {
    HANDLE p = open_process(pid_of(req), PROCESS_TERMINATE | SYNCHRONIZE);
    // TerminateProcess returns before the process is gone, so up to 5 s are spent waiting for it
    // to end before the handle is closed. The default exit code is 1.
    BOOL done = TerminateProcess(p, static_cast<UINT>(integer(req, "code", 1)));
    WaitForSingleObject(p, 5000);
    CloseHandle(p);
    return ok.boolean("result", done != FALSE).done();
}

std::string cmd_idle(const Object& req, Builder& ok) {
    HANDLE p = open_process(pid_of(req), SYNCHRONIZE | PROCESS_QUERY_INFORMATION);
    DWORD r = WaitForInputIdle(p, static_cast<DWORD>(integer(req, "timeout", 5000)));
    CloseHandle(p);
    // result is WaitForInputIdle's own return: 0 once the process is idle, WAIT_TIMEOUT after the
    // timeout, or WAIT_FAILED on error.
    return ok.num("result", r).done();
}

std::string cmd_meminfo(const Object& req, Builder& ok) {
    return ok.raw("memory", memory_json(pid_of(req))).done();
}

std::string cmd_painted(const Object& req, Builder& ok) {
    HWND h = window(req);
    double deadline = now_ms() + static_cast<double>(integer(req, "timeout", 5000));
    return ok.boolean("painted", wait_painted(h, deadline)).done();
}

// Start-up time as a user sees it: from CreateProcess until the main window is visible and fully
// painted. Measured in-process so that only the program's own start counts.
std::string cmd_launch(const Object& req, Builder& ok) {
    std::wstring cmdline = required_text(req, "cmdline");
    double timeout = static_cast<double>(integer(req, "timeout", 10000));
    double t0 = now_ms();
    PROCESS_INFORMATION pi = spawn(cmdline, text(req, "cwd"), text(req, "stdout"));
    // The request is copied and its pid and visible fields are overridden. Any "class" or "title"
    // filters in the request still narrow which window counts as the main one.
    Object q = req;
    q["pid"].kind = Value::Number;
    q["pid"].integer = pi.dwProcessId;
    q["visible"].kind = Value::Bool;
    q["visible"].b = true;
    HWND h = nullptr;
    for (;;) {
        std::vector<HWND> found = top_levels(q);
        if (!found.empty()) {
            h = found[0];
            break;
        }
        // Each pass checks the timeout first, then whether the child has already exited, so a
        // crash at start-up fails at once instead of waiting out the full timeout.
        if (now_ms() - t0 > timeout)
            fail("window did not appear");
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
            fail("process ended before showing a window");
        Sleep(1);
    }
    double t_visible = now_ms() - t0;
    // The paint deadline is also measured from t0, so "timeout" bounds the whole launch rather
    // than each phase.
    if (!wait_painted(h, t0 + timeout))
        fail("window was not painted in time");
    double t_painted = now_ms() - t0;
    return ok.num("pid", pi.dwProcessId)
        .num("hwnd", id_of(h))
        .real("visible_ms", t_visible)
        .real("painted_ms", t_painted)
        .raw("memory", memory_json(pi.dwProcessId))
        .done();
}

std::string cmd_version(const Object& req, Builder&) {
    // ok is ignored because version_json builds its own reply, "ok" included.
    return version_json(req);
}

// Whether the system takes the window for hung: it has not taken messages for some seconds.
std::string cmd_hung(const Object& req, Builder& ok) {
    return ok.boolean("hung", IsHungAppWindow(window(req)) != FALSE).done();
}

// The system's cursor shapes by name.
LPCWSTR cursor_shape(const std::wstring& name) {
    static const struct {
        const wchar_t* name;
        LPCWSTR id;
    } shapes[] = {{L"arrow", IDC_ARROW}, {L"wait", IDC_WAIT},   {L"ibeam", IDC_IBEAM},
                  {L"hand", IDC_HAND},   {L"cross", IDC_CROSS}, {L"appstarting", IDC_APPSTARTING}};
    // Names are matched exactly. An unknown name fails the request instead of falling back to a
    // default shape.
    for (const auto& shape : shapes)
        if (name == shape.name)
            return shape.id;
    fail("unknown cursor shape");
}

// A window of one colour over a screen rectangle, on top of all, as another program's window
// that covers part of one under test; "uncover" takes it away. With "cursor", the pointer shows
// that system shape over it: a reference for what a window under test shows.
HWND g_cover = nullptr;

// The cover window belongs to the driver's thread, which runs no message loop between requests.
// This dispatches that thread's messages for ms milliseconds, so the window paints and sets its
// cursor. Each pass drains the queue, then sleeps 10 ms.
void pump_for(double ms) {
    const double until = now_ms() + ms;
    MSG msg;
    while (now_ms() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

std::string cmd_cover(const Object& req, Builder& ok) {
    // Only one cover exists at a time; uncover must come before the next cover.
    if (g_cover)
        fail("already covered");
    // colour is a COLORREF number; the default is magenta.
    const COLORREF colour = static_cast<COLORREF>(integer(req, "colour", RGB(255, 0, 255)));
    static const wchar_t* const cls = L"uidriver-cover";
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    const std::wstring* shape = text(req, "cursor");
    wc.hCursor = LoadCursorW(nullptr, cursor_shape(shape ? *shape : L"arrow"));
    UnregisterClassW(cls, wc.hInstance); // the colour and cursor are the class's
    wc.hbrBackground = CreateSolidBrush(colour);
    if (!RegisterClassW(&wc))
        fail(last_error("RegisterClassW"));
    // WS_EX_NOACTIVATE and SW_SHOWNOACTIVATE leave focus and activation with the window under
    // test. WS_EX_TOOLWINDOW keeps the cover off the taskbar, and WS_EX_TOPMOST keeps it above
    // normal windows.
    g_cover = CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, L"cover", WS_POPUP,
        static_cast<int>(required_integer(req, "x")), static_cast<int>(required_integer(req, "y")),
        static_cast<int>(required_integer(req, "w")), static_cast<int>(required_integer(req, "h")),
        nullptr, nullptr, wc.hInstance, nullptr);
    if (!g_cover)
        fail(last_error("CreateWindowExW"));
    ShowWindow(g_cover, SW_SHOWNOACTIVATE);
    UpdateWindow(g_cover);
    if (shape) { // the pointer over it, while its messages are handled
        RECT r{};
        GetWindowRect(g_cover, &r);
        // The pointer is moved to the centre of the cover, so what it shows comes from the cover's
        // class cursor.
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // "settle" (default 300 ms) is how long the cover's messages are handled before the reply, so
    // it has painted by then.
    pump_for(static_cast<double>(integer(req, "settle", 300)));
    return ok.done();
}

std::string cmd_uncover(const Object&, Builder& ok) {
    // Succeeds even when nothing is covered. The 50 ms pump lets the destruction be processed
    // before the reply.
    if (g_cover)
        DestroyWindow(g_cover);
    g_cover = nullptr;
    pump_for(50);
    return ok.done();
}

// The dispatch table for "cmd". "quit" is not in it because main handles quit before dispatch.
const std::map<std::string, Handler> commands = {
    {"acp", cmd_acp},         {"children", cmd_children},
    {"click", cmd_click},     {"find", cmd_find},
    {"focus", cmd_focus},     {"foreground", cmd_foreground},
    {"gettext", cmd_gettext}, {"idle", cmd_idle},
    {"info", cmd_info},       {"kill", cmd_kill},
    {"launch", cmd_launch},   {"meminfo", cmd_meminfo},
    {"move", cmd_move},       {"painted", cmd_painted},
    {"pidof", cmd_pidof},     {"ping", cmd_ping},
    {"post", cmd_post},       {"screen", cmd_screen},
    {"send", cmd_send},       {"settext", cmd_settext},
    {"spawn", cmd_spawn},     {"textextent", cmd_textextent},
    {"version", cmd_version}, {"wait_exit", cmd_wait_exit},
    {"windows", cmd_windows}, {"xid", cmd_xid},
    {"hung", cmd_hung},       {"cover", cmd_cover},
    {"uncover", cmd_uncover},
};

std::string handle(const Object& req) {
    std::wstring wcmd = required_text(req, "cmd");
    // Each UTF-16 unit of the command is narrowed to one char; the names in the table are ASCII.
    std::string cmd(wcmd.begin(), wcmd.end());
    auto it = commands.find(cmd);
    if (it == commands.end())
        fail("unknown command '" + cmd + "'");
    // g_send_timeout is reset on every request, so one request's "timeout" never carries over to
    // the next; the default is 10000 ms. Many commands also read the same field as their own wait,
    // so one value serves both.
    g_send_timeout = static_cast<DWORD>(integer(req, "timeout", 10000));
    Builder ok;
    ok.boolean("ok", true);
    return it->second(req, ok);
}

void write_line(HANDLE out, const std::string& line) {
    // The newline is added before writing, so a reply and its terminator go out in one call. The
    // write result is not checked.
    std::string l = line + "\n";
    DWORD written = 0;
    WriteFile(out, l.data(), static_cast<DWORD>(l.size()), &written, nullptr);
}

} // namespace

int main() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // Keeps children from holding the protocol pipes open after the driver is gone.
    SetHandleInformation(in, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(GetStdHandle(STD_ERROR_HANDLE), HANDLE_FLAG_INHERIT, 0);
    std::string pending;
    char buf[4096];
    // Input collects in pending because one ReadFile can return part of a line or several lines.
    // Lines are cut at '\n', and a trailing '\r' is dropped so CRLF input works too.
    for (;;) {
        size_t nl;
        while ((nl = pending.find('\n')) == std::string::npos) {
            DWORD got = 0;
            // End of input or a read error ends the driver with exit code 0.
            if (!ReadFile(in, buf, sizeof buf, &got, nullptr) || got == 0)
                return 0;
            pending.append(buf, got);
        }
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines get no reply, so a client must not wait for one after sending a blank line.
        if (line.empty())
            continue;
        Object req;
        std::string error;
        std::string reply;
        // A line that does not parse gets an error reply, and the driver reads on.
        if (!json::parse_object(line, req, error)) {
            reply = Builder().boolean("ok", false).str("error", "bad request: " + error).done();
        } else {
            auto cmd = req.find("cmd");
            // quit is answered before the driver exits, so the client can wait for that reply.
            if (cmd != req.end() && cmd->second.kind == Value::String &&
                cmd->second.str == L"quit") {
                write_line(out, Builder().boolean("ok", true).done());
                return 0;
            }
            try {
                reply = handle(req);
            } catch (const Failure& f) {
                reply = Builder().boolean("ok", false).str("error", f.what).done();
            } catch (const std::exception& e) {
                reply = Builder().boolean("ok", false).str("error", e.what()).done();
            }
        }
        write_line(out, reply);
    }
}
