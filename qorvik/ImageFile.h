#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qorvik {

// The whole file as the image.
std::vector<uint8_t> ReadBinaryFile(const std::string& fileName);

// The file name with its extension replaced by ".prg".
std::string ProgramFileName(const std::string& fileName);


// Writes the image alone; an existing file is replaced only once the new one is complete.
// It is no more open than Source, the file the image was read from.
void WriteProgramFile(const std::string& fileName, const std::vector<uint8_t>& image, const std::string& source);

// Appends the byte that makes all bytes add up to 0 modulo 256.
void AppendChecksum(std::vector<uint8_t>& image);

} // namespace qorvik
