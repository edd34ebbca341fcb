// What the parser hands the header's writer while it reads: namespaces as they are first named
// and constants as they come, each into a namespace.
#pragma once

#include "value.h"

#include <cstdint>
#include <string_view>

namespace keltrop {

class HeaderBuilder {
public:
    // The namespace of the whole file.
    static constexpr std::uint32_t file_level = 0;

    virtual ~HeaderBuilder() = default;
    // A new namespace nested in `parent`, after what `parent` holds so far; returns its number
    // (1, 2, ... in the order of the calls). `doc`: the comment lines right above its section, as
    // they stand in the file (empty for none).
    virtual std::uint32_t add_namespace(std::uint32_t parent, std::string_view identifier,
                                        std::string_view doc) = 0;
    // A constant at the end of namespace `ns`, with the comment lines right above its key.
    virtual void add_constant(std::uint32_t ns, std::string_view identifier, const Value& value,
                              std::string_view doc) = 0;

    // True once the builder has no use for more: the parser may then stop early.
    bool stopped() const { return stopped_; }

protected:
    void stop() { stopped_ = true; }

private:
    bool stopped_ = false;
};

} // namespace keltrop
