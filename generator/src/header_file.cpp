#include "header_file.h"

#include <string>
#include <utility>
#include <vector>

namespace keltrop {
namespace {

constexpr std::size_t copy_chunk = std::size_t(1) << 20;

// Reads up to `n` bytes into `out` (fewer only at the end of the file).
bool read_up_to(platform::File& file, std::string& out, std::size_t n, std::string& reason) {
    out.resize(n);
    std::size_t used = 0;
    while (used < n) {
        std::size_t got = 0;
        if (!file.read(&out[used], n - used, got, reason)) {
            return false;
        }
        if (got == 0) {
            break;
        }
        used += got;
    }
    out.resize(used);
    return true;
}

const char temp_marker[] = ".keltrop-";

// Whether two files hold the same bytes.
bool same_content(const std::string& a, const std::string& b) {
    platform::File fa;
    platform::File fb;
    std::string ignored;
    bool not_regular = false;
    if (!fa.open_read(a, not_regular, ignored) || !fb.open_read(b, not_regular, ignored)) {
        return false;
    }
    std::string ca;
    std::string cb;
    do {
        if (!read_up_to(fa, ca, copy_chunk, ignored) || !read_up_to(fb, cb, copy_chunk, ignored) ||
            ca != cb) {
            return false;
        }
    } while (!ca.empty());
    return true;
}

// The process id in a temporary file's name ("app.h.keltrop-PID-N.tmp"), or 0.
unsigned long temp_owner(std::string_view name) {
    const std::size_t marker = name.rfind(temp_marker);
    if (marker == std::string_view::npos || marker < 2 || name.compare(marker - 2, 2, ".h") != 0 ||
        name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) {
        return 0;
    }
    std::string_view rest = name.substr(marker + sizeof temp_marker - 1);
    rest.remove_suffix(4);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789-") != std::string_view::npos ||
        rest.find('-', dash + 1) != std::string_view::npos) {
        return 0;
    }
    return std::stoul(std::string(rest.substr(0, dash)));
}

// How long a replacement that meets a file another process has open is tried again: long enough
// for another run to finish, short enough for a build.
constexpr unsigned retry_total_ms = 5000;

} // namespace

void remove_abandoned_files(const std::string& folder) {
    std::vector<std::string> names;
    if (!platform::list_folder(folder, names)) {
        return;
    }
    for (const std::string& name : names) {
        const unsigned long owner = temp_owner(name);
        if (owner != 0 && owner != platform::process_id() && !platform::process_exists(owner)) {
            platform::remove_file(folder + name);
        }
    }
}

HeaderFile::HeaderFile(std::string path) : path_(std::move(path)) {
    std::string ignored;
    bool not_regular = false;
    same_ = old_.open_read(path_, not_regular, ignored);
    has_old_ = same_ && old_.mode(old_mode_);
    if (not_regular) {
        reason_ = "it is not a regular file";
        failed_ = true;
    }
}

HeaderFile::~HeaderFile() {
    if (!committed_) {
        discard();
    }
}

void HeaderFile::discard() {
    std::string ignored;
    new_.close(ignored);
    if (!temp_path_.empty()) {
        platform::remove_file(temp_path_);
        platform::forget_temporary();
        temp_path_.clear();
    }
}

bool HeaderFile::fail() {
    failed_ = true;
    discard();
    return false;
}

bool HeaderFile::old_holds_next(std::string_view chunk) {
    std::string ignored;
    return read_up_to(old_, compare_, chunk.size(), ignored) && compare_ == chunk;
}

bool HeaderFile::start_new_file() {
    if (has_old_ && old_mode_.read_only) {
        reason_ = "it is read-only; make it writable to have it replaced";
        return fail();
    }
    for (int attempt = 0; !new_.valid(); ++attempt) {
        temp_path_ = path_ + temp_marker + std::to_string(platform::process_id()) + "-" +
                     std::to_string(attempt) + ".tmp";
        platform::watch_temporary(temp_path_); // before it exists: no moment unwatched
        bool exists = false;
        if (!new_.create_new(temp_path_, exists, reason_)) {
            temp_path_.clear();
            platform::forget_temporary();
            if (!exists || attempt == 99) {
                return fail();
            }
        }
    }
    if (has_old_ && !new_.set_mode(old_mode_, reason_)) {
        return fail();
    }
    // The part that equalled the old header, from the old header.
    platform::File old;
    std::string chunk;
    std::size_t left = matched_;
    bool not_regular = false;
    if (left > 0 && !old.open_read(path_, not_regular, reason_)) {
        return fail();
    }
    while (left > 0) {
        if (!read_up_to(old, chunk, left < copy_chunk ? left : copy_chunk, reason_) ||
            chunk.empty()) {
            if (chunk.empty()) {
                reason_ = "the old header changed while it was read";
            }
            return fail();
        }
        if (!new_.write_all(chunk, reason_)) {
            return fail();
        }
        left -= chunk.size();
    }
    return true;
}

bool HeaderFile::write(std::string_view chunk) {
    if (failed_) {
        return false;
    }
    if (same_) {
        if (old_holds_next(chunk)) {
            matched_ += chunk.size();
            return true;
        }
        same_ = false;
        if (!start_new_file()) {
            return false;
        }
    } else if (!new_.valid() && !start_new_file()) {
        return false;
    }
    return new_.write_all(chunk, reason_) || fail();
}

HeaderFile::Result HeaderFile::commit() {
    if (failed_) {
        return Result::Failed;
    }
    if (same_) {
        std::string ignored;
        if (read_up_to(old_, compare_, 1, ignored) && compare_.empty()) {
            old_.close(ignored);
            committed_ = true;
            return Result::Unchanged;
        }
        same_ = false; // the old header is longer
    }
    if (!new_.valid() && !start_new_file()) {
        return Result::Failed;
    }
    std::string ignored;
    old_.close(ignored); // Windows moves nothing over a file that is open
    if (!new_.close(reason_)) {
        fail();
        return Result::Failed;
    }
    // Another run (or a program that reads the header) may have it open: Windows then refuses to
    // replace it for a moment. When another run has just written these very bytes, they stay.
    for (unsigned waited = 0, pause = 10;; waited += pause, pause = pause < 200 ? pause * 2 : 200) {
        bool busy = false;
        if (platform::rename_over(temp_path_, path_, busy, reason_)) {
            break;
        }
        if (busy && same_content(temp_path_, path_)) {
            discard();
            committed_ = true;
            return Result::Unchanged;
        }
        if (!busy || waited >= retry_total_ms) {
            fail();
            return Result::Failed;
        }
        platform::sleep_ms(pause);
    }
    platform::forget_temporary();
    committed_ = true;
    return Result::Replaced;
}

} // namespace keltrop
