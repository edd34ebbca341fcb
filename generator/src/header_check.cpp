/*
 * Compares the header a run would write with the one on disk. The constructor maps the old file
 * and cuts its body off before any digest line. write checks each chunk at the running offset and
 * refuses more after a difference. finish turns the flags into the outcome.
 */
#include "header_check.h"

#include "header_digest.h"

namespace keltrop {

HeaderCheck::HeaderCheck(const std::string& path) {
    platform::File old;
    platform::FileKind kind = platform::FileKind::Failed;
    bool too_large = false;
    if (!old.open_read(path, kind, reason_)) {
        missing_ = kind == platform::FileKind::Missing;
        failed_ = !missing_;
    } else if (!old.map(old_, ~std::uint64_t(0), too_large, reason_)) {
        failed_ = true;
    } else {
        DigestLine line;
        body_ = old_.data().substr(0, find_digest_line(old_.data(), line) ? line.at
                                                                          : old_.data().size());
    }
}

bool HeaderCheck::write(std::string_view chunk) {
    if (missing_ || failed_ || stale_) {
        return false;
    }
    // substr stops at the body's end, so a chunk that runs past it compares shorter and marks the
    // header stale.
    stale_ = body_.substr(matched_, chunk.size()) != chunk;
    matched_ += chunk.size();
    return !stale_;
}

void HeaderCheck::restart() {
    stale_ = false;
    matched_ = 0;
}

HeaderCheck::Result HeaderCheck::finish() {
    if (failed_) {
        return Result::Failed;
    }
    if (missing_) {
        return Result::Missing;
    }
    // All chunks may have matched and still leave old bytes unmatched, e.g. a new header shorter
    // than the old body: that is stale too.
    return stale_ || matched_ != body_.size() ? Result::Stale : Result::Current;
}

} // namespace keltrop
