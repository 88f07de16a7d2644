#include "InputFile.h"

#include "LoaderError.h"
#include "common/FileRead.h"

#include <system_error>

namespace qorvik {

std::string ReadInputFile(const std::string& fileName) {
    try {
        return zk::ReadInputFile(fileName);
    } catch (const std::system_error& error) {
        if (error.code().category() == zk::make_error_code(zk::TInputFileError::NotRegular).category())
            throw ELoaderError("File read error: " + fileName + ": " + error.code().message());
        if (error.code() == std::errc::io_error) throw ELoaderError("File read error: " + fileName);
        throw ELoaderError("File open error: " + fileName);
    }
}

} // namespace qorvik
