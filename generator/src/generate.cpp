#include "generate.h"

#include "paths.h"

namespace keltrop {

Generated generate(std::string_view input, std::string_view source_name,
                   const ParseOptions& options) {
    Generated result;
    result.writer = std::make_unique<HeaderWriter>(source_name, stem_of(source_name));
    parse(input, *result.writer, result.counts, result.errors, options);
    return result;
}

} // namespace keltrop
