// Puts a new header in place of the old one only when its bytes differ, and only when it is
// complete. The chunks are first compared with the old header, mapped into memory; from the first
// difference on they go to a new file in the same folder ("app.h.keltrop-PID-N.tmp", the equal
// part copied over from the old header), which commit() moves over the old one. An uncommitted
// new file is removed, so on every error the old header stays as it was and no temporary file
// remains; an unchanged header is never touched, so its time stamp stays. The new file gets the
// old one's permission bits; a read-only header is left alone (it is an error to change it). An
// interruption removes the new file (platform::handle_interruptions), and new files of runs that
// were killed are removed by the next run in the folder.
//
// A header ends in a digest line (header_digest.h), which says nothing about its content: when
// only that line differs, the header is unchanged; it still gets the new line, so that the next
// run can tell it current at once, but keeps its time stamp, so that no build sees it as new.
#pragma once

#include "platform.h"
#include "writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace keltrop {

class HeaderFile : public ChunkSink {
public:
    // `digest_line`: the old file's last line is left out of the comparison if it is a digest
    // line.
    explicit HeaderFile(std::string path, bool digest_line = false);
    ~HeaderFile() override;
    HeaderFile(const HeaderFile&) = delete;
    HeaderFile& operator=(const HeaderFile&) = delete;

    bool write(std::string_view chunk) override;
    void restart() override;

    enum class Result { Unchanged, Replaced, Failed };
    // After the last chunk, with the digest line (if any) that ends the file. Failed: see
    // reason().
    Result commit(std::string_view last_line = {});
    const std::string& reason() const { return reason_; }

private:
    bool start_new_file();
    void renew_last_line(std::string_view last_line);
    bool fail();
    void discard();

    std::string path_;
    std::string temp_path_; // empty until the new file is made
    platform::Mapping old_; // the old header, if there is one
    bool has_old_ = false;
    bool comparable_ = false;  // the old header could be mapped
    std::size_t old_body_ = 0; // the old header's size but for its digest line
    platform::FileMode old_mode_;
    std::int64_t old_time_ = 0;
    bool has_old_time_ = false;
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
