// --check: takes the new header's chunks as HeaderFile does, but only compares them with the
// header on disk, writing nothing. It stops taking chunks at the first difference. The digest line
// that ends the header on disk is left out: it tells nothing of the content.
#pragma once

#include "platform.h"
#include "writer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keltrop {

class HeaderCheck : public ChunkSink {
public:
    explicit HeaderCheck(const std::string& path);

    bool write(std::string_view chunk) override;
    void restart() override;

    enum class Result { Current, Stale, Missing, Failed };
    // After the last chunk. Failed: see reason().
    Result finish();
    const std::string& reason() const { return reason_; }

private:
    platform::Mapping old_;
    std::string_view body_; // of old_, but for its digest line
    bool missing_ = false;
    bool failed_ = false;
    bool stale_ = false;
    std::size_t matched_ = 0; // bytes so far, all equal
    std::string reason_;
};

} // namespace keltrop
