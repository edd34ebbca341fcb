// Puts a new header in place of the old one only when its bytes differ, and only when it is
// complete. The chunks are first compared with the old header, mapped into memory; from the first
// difference on they go to a new file in the same folder ("app.h.keltrop-PID-N.tmp", the equal
// part copied over from the old header), which commit() moves over the old one. An uncommitted
// new file is removed, so on every error the old header stays as it was and no temporary file
// remains; an unchanged header is never touched, so its time stamp stays. The new file gets the
// old one's permission bits; a read-only header is left alone (it is an error to change it). An
// interruption removes the new file (platform::handle_interruptions), and new files of runs that
// were killed are removed by the next run in the folder.
#pragma once

#include "platform.h"
#include "writer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keltrop {

class HeaderFile : public ChunkSink {
public:
    explicit HeaderFile(std::string path);
    ~HeaderFile() override;
    HeaderFile(const HeaderFile&) = delete;
    HeaderFile& operator=(const HeaderFile&) = delete;

    bool write(std::string_view chunk) override;
    void restart() override;

    enum class Result { Unchanged, Replaced, Failed };
    // After the last chunk. Failed: see reason().
    Result commit();
    const std::string& reason() const { return reason_; }

private:
    bool start_new_file();
    bool fail();
    void discard();

    std::string path_;
    std::string temp_path_; // empty until the new file is made
    platform::Mapping old_; // the old header, if there is one
    bool has_old_ = false;
    bool comparable_ = false; // the old header could be mapped
    platform::FileMode old_mode_;
    platform::File new_;
    bool same_ = false;       // every byte so far equals the old header's
    std::size_t matched_ = 0; // bytes so far
    bool failed_ = false;
    bool committed_ = false;
    std::string reason_;
};

// Removes the temporary files ("*.h.keltrop-PID-N.tmp") that runs whose process no longer exists
// left in a folder ("" for the current one).
void remove_abandoned_files(const std::string& folder);

} // namespace keltrop
