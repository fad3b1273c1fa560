#pragma once
// A file that the program writes again at every action (a map, the last
// search): the new content goes into a file beside it, under a name of its
// own, which then takes the old file's place in one step (the old file
// swapped out and removed, or renamed over where the file system cannot
// swap), so that a reader sees the old file or the new one, never a part.
// Nothing is flushed to the disk, nor sent to it on the way: the operator
// never waits for it, and after a power cut the next action writes the file
// again.
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

namespace vorn::platform {

// Replaces the file at `caminho` (for a link, the file it leads to) with
// `conteudo`, with the permissions of the file it replaces (a new file: the
// usual ones for the user's mask). With `escritaDirecta`, in a folder where
// the user may not make a file the existing file is rewritten in place.
// NoError, or why it failed: OpenError (no file could be made),
// ResourceError (no room or no descriptor left), PermissionsError (the old
// file's could not be given), WriteError, RenameError;
// a failed replacement leaves the file as it was and nothing beside it.
QFileDevice::FileError substituiFicheiro(const QString& caminho, QByteArrayView conteudo, bool escritaDirecta = false);

} // namespace vorn::platform
