#pragma once

#include <string>
#include <string_view>

// Writing a finished picture to the name the user gave, as a shell's `>` would, and never
// half of it where an old file stood that could have been kept whole. It knows nothing of
// formats: the picture is encoded in memory first, then handed over whole.
namespace platform {

enum class PictureWrite {
    Written,
    Failed,     // nothing of the old file was touched (or there was none)
    Damaged,    // the file was already cut open for writing when the writing failed: what
                // it held is gone, and the picture is not all there
    ForeignLink // a link that another user made in a shared folder: not followed
};

struct PictureWriteResult {
    PictureWrite What = PictureWrite::Written;
    int Error = 0;  // the system's error number when not Written (EACCES for ForeignLink)
};

// Writes `bytes` to the file whose name is exactly the bytes of `path`.
// A name that does not exist yet, or a regular file of the user's, writable by the user,
// with one link, in a folder the user can write, is replaced at once: the picture goes to
// a new file beside it that takes the old one's permissions and is then renamed onto it, so
// a failure leaves the old file as it was. Anything else is written in place through
// open(2) on the name as given, so the kernel follows links and applies its protections: a
// link writes its target (a dangling one creates it), a file with several links or of
// another owner keeps them, a file the user may not write is refused with the system's
// reason, a folder too. For root, as for a shell, a write-protected file is writable. A
// link in a sticky world-writable folder (/tmp) that belongs neither to the user nor to the
// folder's owner is not followed, whatever the system is set to do with such links.
// While the new file beside the old one exists, a signal that ends the program removes it
// (platform/SignalCleanup.hpp).
PictureWriteResult WritePictureFile(const std::string& path, std::string_view bytes);

// The result of the last WritePictureFile.
PictureWriteResult LastPictureWrite();

// Writes all of `bytes` to `fd`, going on after an interrupted write; 0 or the system's
// error number.
int WriteAll(int fd, std::string_view bytes);

}  // namespace platform
