#include "SystemErrorText.h"

#include "FileRead.h"

#include <cerrno>

namespace zk {

namespace {

const char* RussianText(int error) {
    switch (error) {
    case ENOENT: return "Нет такого файла или каталога";
    case ENODEV: return "Нет такого устройства";
    case ENXIO: return "Нет такого устройства или адреса";
    case EACCES: return "Отказано в доступе";
    case EPERM: return "Операция не позволена";
    case ENOTTY: return "Неприемлемый ioctl для устройства";
    case EBUSY: return "Устройство или ресурс заняты";
    case ELOOP: return "Слишком много уровней символических ссылок";
    case ENOTDIR: return "Это не каталог";
    case EISDIR: return "Это каталог";
    case ENAMETOOLONG: return "Слишком длинное имя файла";
    default: return nullptr;
    }
}

// Why an input file was refused for what it is.
const char* RussianText(TInputFileError error) {
    switch (error) {
    case TInputFileError::NotRegular: return "не обычный файл";
    case TInputFileError::TooLarge: return "больше 64 МиБ";
    case TInputFileError::Replaced: break;
    case TInputFileError::Twice: return "назван дважды среди выходных файлов";
    case TInputFileError::Written: return "записан ранее в том же запуске";
    case TInputFileError::Unread: return "FIFO, который не читает ни одна программа";
    }
    return "прочитан в том же запуске";
}

} // namespace

std::string SystemErrorText(int error, char language) {
    if (language == 'R')
        if (const char* text = RussianText(error)) return text;
    return std::generic_category().message(error);
}

std::string SystemErrorText(const std::error_code& error, char language) {
    if (error.category() == make_error_code(TInputFileError::TooLarge).category())
        return language == 'R' ? RussianText(static_cast<TInputFileError>(error.value())) : error.message();
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return error.message();
    return SystemErrorText(error.value(), language);
}

} // namespace zk
