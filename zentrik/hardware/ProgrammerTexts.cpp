#include "ProgrammerTexts.h"

namespace zk {

namespace {

constexpr int kCount = TProgrammerTexts::kCount;

const char* const kEnglish[kCount] = {
    "Operations", "Lock bits", "Options", "Start", "Skip", "Cancel", "Check device", "Chip erase",
    "Write to program memory", "Write to EEPROM", "Write lock bits", "Write fuse bits", "Lock bits",
    "Inverted signals", "Lower speed", "Progress", "Programming chip", "Programming for on-chip debug",
    "Connection", "Parallel port (LPT)", "No Memory Lock", "Further programming",
    "Further prodramming and verify", "Counter", "Reprogramming counter", "Enable", "Exchange verification",
    "Can not read Fuse bits", "Can not enable programming", "Can not read reprogramming counter",
    "The fuse bits could not be read, so they are not written",
    "Too many port errors", "The chip file gives an unknown programming mode",
    "Port verifying error in ResetLPT",
    "No restrictions for LPM and SPM", "Is not allowed to update by SPM", "LPM and SPM prohibited",
    "It is not allowed to read", "Fuse Bits", "Checked = unprogrammed", "Boot lock bits 0", "Boot lock bits 1",
    "Programmed: ", ", counter ", "Port",
    "The parallel port device; a change takes effect when Zentrik starts next",
};

const char* const kRussian[kCount] = {
    "Операции", "Блокирующие биты", "Опции", "Старт", "Пропустить", "Отмена", "Проверка типа кристалла",
    "Очистка кристалла", "Запись в память программы", "Запись в EEPROM", "Запись блокирующих битов",
    "Запись fuse битов", "Бокировка программы", "Инверсные сигналы", "Пониженная скорость", "Процесс",
    "Программирование кристалла", "Программирование с монитором кристалла", "Подключение",
    "Параллельный порт (LPT)", "Блокировок нет", "Программирование", "Программирование и чтение", "Счетчик",
    "Счетчик перепрограммирований", "Включить", "Контроль обмена", "Невозможно прочесть Fuse bits",
    "Невозможно инициализировать программирование",
    "Невозможно прочесть счетчик числа перепрограммирований",
    "Fuse биты не прочитаны, поэтому они не записываются",
    "Слишком много ошибок порта", "Файл кристалла задает неизвестный режим программирования",
    "Port verifying error in ResetLPT",
    "No restrictions for LPM and SPM", "Is not allowed to update by SPM", "LPM and SPM prohibited",
    "It is not allowed to read", "Fuse Bits", "Checked = unprogrammed", "Boot lock bits 0", "Boot lock bits 1",
    "Записано: ", ", счетчик ", "Порт",
    "Устройство параллельного порта; изменение действует при следующем запуске Zentrik",
};

const TMessageTexts<kCount>* English() {
    static const TMessageTexts<kCount> texts(kEnglish);
    return &texts;
}

const TMessageTexts<kCount>* Russian() {
    static const TMessageTexts<kCount> texts(kRussian);
    return &texts;
}

} // namespace

TProgrammerTexts::TProgrammerTexts() : choice_(English(), Russian()) {}

} // namespace zk
