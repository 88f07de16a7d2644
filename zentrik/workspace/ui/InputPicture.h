#pragma once
#include <QImage>

#include <filesystem>

namespace zk {

// The picture in File, read as every input is: what the reader refuses (a pipe, a folder, a
// file too large) or what does not decode gives the null image, never a wait.
QImage ReadInputPicture(const std::filesystem::path& file);

} // namespace zk
