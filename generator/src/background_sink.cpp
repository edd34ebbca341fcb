#include "background_sink.h"

#include <exception>

namespace keltrop {

void BackgroundSink::pass(void* self) {
    BackgroundSink& sink = *static_cast<BackgroundSink*>(self);
    try {
        sink.ok_ = sink.inner_.write(sink.chunk_);
    } catch (const std::exception&) { // out of memory: this thread has no one to tell but the sink
        sink.ok_ = false;
    }
}

bool BackgroundSink::write(std::string_view chunk) {
    worker_.wait();
    if (!ok_) {
        return false;
    }
    chunk_ = chunk;
    worker_.run(&BackgroundSink::pass, this);
    return true;
}

void BackgroundSink::restart() {
    worker_.wait();
    ok_ = true;
    inner_.restart();
}

} // namespace keltrop
