// Passes each chunk on to another sink on a worker thread, so that the header's hashing,
// comparing and writing go on while the next chunk is spelt. A chunk stays as it is until the next
// call (the writer's rule for sinks), which first waits until the one before was passed on.
#pragma once

#include "platform.h"
#include "writer.h"

#include <string_view>

namespace keltrop {

class BackgroundSink : public ChunkSink {
public:
    explicit BackgroundSink(ChunkSink& inner) : inner_(inner) {}
    ~BackgroundSink() override { worker_.wait(); }

    // False once a chunk before could not be passed on.
    bool write(std::string_view chunk) override;
    void restart() override;
    void settle() override { worker_.wait(); }

private:
    static void pass(void* self);

    ChunkSink& inner_;
    std::string_view chunk_;
    bool ok_ = true;
    platform::Worker worker_; // last: it ends before what its jobs use
};

} // namespace keltrop
