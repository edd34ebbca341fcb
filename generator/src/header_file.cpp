#include "header_file.h"

#include "header_digest.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace keltrop {
namespace {

const char temp_marker[] = ".keltrop-";

// The largest file that can be mapped whole (a 32-bit process has less room still, and finds out
// when it tries).
constexpr std::uint64_t mappable = std::numeric_limits<std::size_t>::max();

// Whether two files hold the same bytes.
bool same_content(const std::string& a, const std::string& b) {
    platform::File fa;
    platform::File fb;
    platform::Mapping ma;
    platform::Mapping mb;
    platform::FileKind kind;
    std::string ignored;
    bool too_large = false;
    const std::uint64_t any = mappable;
    return fa.open_read(a, kind, ignored) && fb.open_read(b, kind, ignored) &&
           fa.map(ma, any, too_large, ignored) && fb.map(mb, any, too_large, ignored) &&
           ma.data() == mb.data() && !ma.damaged() && !mb.damaged();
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
        // One with this process's own id is of an earlier process that had the same id (Wine
        // gives ids again at once): this run has made none yet.
        if (owner != 0 &&
            (owner == platform::process_id() || !platform::may_be_writing(owner, folder + name))) {
            platform::remove_file(folder + name);
        }
    }
}

HeaderFile::HeaderFile(std::string path, bool digest_line) : path_(std::move(path)) {
    platform::File old;
    platform::FileKind kind;
    std::string ignored;
    bool too_large = false;
    if (old.open_read(path_, kind, ignored)) {
        // An old header too large to map is taken as different: it is replaced.
        has_old_ = old.mode(old_mode_);
        has_old_time_ = old.modified(old_time_);
        comparable_ = same_ = old.map(old_, mappable, too_large, ignored);
        DigestLine line;
        old_body_ =
            digest_line && find_digest_line(old_.data(), line) ? line.at : old_.data().size();
    } else if (kind == platform::FileKind::Folder || kind == platform::FileKind::Other) {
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

void HeaderFile::restart() {
    if (!failed_) {
        discard();
        same_ = comparable_;
        matched_ = 0;
    }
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
    return new_.write_all(old_.data().substr(0, matched_), reason_) || fail();
}

bool HeaderFile::write(std::string_view chunk) {
    if (failed_) {
        return false;
    }
    if (same_) {
        const std::string_view old = old_.data().substr(matched_);
        if (old.size() >= chunk.size() && old.compare(0, chunk.size(), chunk) == 0) {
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

void HeaderFile::renew_last_line(std::string_view last_line) {
    // Best effort: whatever fails, the old header stays as it is, and the next run compares again.
    bool busy = false;
    if (has_old_time_ && start_new_file() && new_.write_all(last_line, reason_) &&
        new_.set_modified(old_time_, reason_)) {
        old_ = platform::Mapping(); // Windows moves nothing over a file that is mapped
        if (new_.close(reason_) && platform::rename_over(temp_path_, path_, busy, reason_)) {
            platform::forget_temporary();
            temp_path_.clear();
        }
    }
    discard();
}

HeaderFile::Result HeaderFile::commit(std::string_view last_line) {
    if (failed_) {
        return Result::Failed;
    }
    if (same_ && matched_ == old_body_ && !old_.damaged()) {
        if (old_.data().substr(old_body_) != last_line && !old_mode_.read_only) {
            renew_last_line(last_line);
        }
        committed_ = true;
        return Result::Unchanged;
    }
    if (!write(last_line) || (!new_.valid() && !start_new_file())) {
        return Result::Failed;
    }
    old_ = platform::Mapping(); // Windows moves nothing over a file that is mapped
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
