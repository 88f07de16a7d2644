#include "AlgorithmMessages.h"

namespace zk {

namespace {

const char* const kEnglish[61] = {
    /*   0 */ "Object too long",
    /*   1 */ "Can not get memory",
    /*   2 */ "Can not save file:",
    /*   3 */ "Can not open file:",
    /*   4 */ "Can not read file:",
    /*   5 */ "Algorithm is modified\r\nSave it?",
    /*   6 */ "Text: \" ",
    /*   7 */ " \" not Found",
    /*   8 */ "Bad version of file \"",
    /*   9 */ "Compiled succeful.\r\r\n",
    /*  10 */ "Program is runing...",
    /*  11 */ "Value out of range",
    /*  12 */ "\" ) \" - expected",
    /*  13 */ "File:",
    /*  14 */ "not found",
    /*  15 */ "Error in file:",
    /*  16 */ "Data expected",
    /*  17 */ "Out of memory",
    /*  18 */ "( \" ) expected",
    /*  19 */ "Compile canceled",
    /*  20 */ "Redundant \" ) \" in expression",
    /*  21 */ "Byte number expected",
    /*  22 */ "Byte number can be from 0 to 7",
    /*  23 */ "Close project?",
    /*  24 */ "\"Int16\", \"Int24\" or \"Int32\" expected",
    /*  25 */ "Can not define constant",
    /*  26 */ "One-byte format expected",
    /*  27 */ "Value expected",
    /*  28 */ "Name expected",
    /*  29 */ "Bad Setter type",
    /*  30 */ "This peripherial component does not exist in selected chip",
    /*  31 */ "Do you want to uninstall the Zentrik?",
    /*  32 */ "Cancel uninstalling the Zentrik?",
    /*  33 */ "Now the Zentrik will be uninstalled!",
    /*  34 */ "The Zentrik uninstalled!",
    /*  35 */ " expexted",
    /*  36 */ "Format declaration expected",
    /*  37 */ "Too many format declarations",
    /*  38 */ "Such operation can not be created",
    /*  39 */ "Breakpoint vector too long",
    /*  40 */ "Stack pointer: ",
    /*  41 */ " less than prescribed limit",
    /*  42 */ "\"b\", \"o\" or \"h\" expected",
    /*  43 */ "Constant too large",
    /*  44 */ "The project is a part of the installation of Zentrik, where nothing is written.\r\n"
              "Copy it into the folder below and open the copy? Files already there are kept.",
    /*  45 */ "The copy of the project can not be made in the folder:",
    /*  46 */ "A file of that name is in its place.",
    /*  47 */ "There is no permission to write there.",
    /*  48 */ "It is the file of an open page.",
    /*  49 */ " already exists.\r\nDo you want to replace it?",
    /*  50 */ "It is the desktop file of the project or the backup of an open page.",
    /*  51 */ "Its backup would replace the file of an open page.",
    /*  52 */ "A page from another folder must be named *.alg or *.alp.",
    /*  53 */ "It is a folder, a device or a FIFO, not a file.",
    /*  54 */ "",
    /*  55 */ "",
    /*  56 */ "",
    /*  57 */ "",
    /*  58 */ "",
    /*  59 */ "",
    /*  60 */ "",
};
const char* const kRussian[61] = {
    /*   0 */ "Объект слишком велик",
    /*   1 */ "Невозможно выделить память",
    /*   2 */ "Невозможно сохранить файл:",
    /*   3 */ "Невозможно открыть файл:",
    /*   4 */ "Невозможно считать фаил:",
    /*   5 */ "Алгоритм изменен\r\nСохранить?",
    /*   6 */ "Строка: \" ",
    /*   7 */ " \" не найдена",
    /*   8 */ "Недопустимая версия файла \"",
    /*   9 */ "Компиляция прошла успешно.\r\r\n",
    /*  10 */ "Программа исполняется...",
    /*  11 */ "Величина выходит за предел",
    /*  12 */ "Должна быть \" ) \"",
    /*  13 */ "Файл:",
    /*  14 */ "не найден",
    /*  15 */ "Ошибка в файле:",
    /*  16 */ "Должны быть данные",
    /*  17 */ "Выход за пределы памяти",
    /*  18 */ "Должна быть ( \" )",
    /*  19 */ "Компилирование отменено",
    /*  20 */ "В выражении избыточная скобка \")\"",
    /*  21 */ "Должен быть номер байта",
    /*  22 */ "Номер байта может быть от 0 до 7",
    /*  23 */ "Закрыть проект?",
    /*  24 */ "Должно быть \"Int16\", \"Int24\" или \"Int32\"",
    /*  25 */ "Невозможно определить константу",
    /*  26 */ "Должен быть однобайтный формат",
    /*  27 */ "Должно быть значение",
    /*  28 */ "Должно быть имя",
    /*  29 */ "Недопустимый тип настройщика",
    /*  30 */ "Такого периферийного компонента нет в выбранном кристалле",
    /*  31 */ "Вы хотите деинсталлировать Zentrik?",
    /*  32 */ "Отменить деинсталляцию Zentrik?",
    /*  33 */ "Сейчас Zentrik будет деинсталлирован!",
    /*  34 */ "Zentrik деинсталлирован!",
    /*  35 */ " должно быть",
    /*  36 */ "Должно быть объявление формата",
    /*  37 */ "Слишком много объявлений формата",
    /*  38 */ "Такой макрооператор создать невозможно",
    /*  39 */ "Вектор точки останова слишком велик",
    /*  40 */ "Указатель стека: ",
    /*  41 */ "меньше заданного предела",
    /*  42 */ "должно быть \"b\", \"o\" или \"h\"",
    /*  43 */ "число слишком велико",
    /*  44 */ "Проект входит в установку Zentrik, в которую ничего не записывается.\r\n"
              "Скопировать его в указанный ниже каталог и открыть копию? Имеющиеся там файлы сохраняются.",
    /*  45 */ "Невозможно сделать копию проекта в каталоге:",
    /*  46 */ "На его месте находится файл с тем же именем.",
    /*  47 */ "Нет прав на запись в него.",
    /*  48 */ "Это файл открытой страницы.",
    /*  49 */ " уже существует.\r\nЗаменить его?",
    /*  50 */ "Это файл рабочего стола проекта или резервная копия открытой страницы.",
    /*  51 */ "Его резервная копия заменила бы файл открытой страницы.",
    /*  52 */ "Страница из другого каталога должна называться *.alg или *.alp.",
    /*  53 */ "Это каталог, устройство или FIFO, а не файл.",
    /*  54 */ "",
    /*  55 */ "",
    /*  56 */ "",
    /*  57 */ "",
    /*  58 */ "",
    /*  59 */ "",
    /*  60 */ "",
};

const char* const kEnglishEnableDisable[2] = {"Enable", "Disable"};
const char* const kRussianEnableDisable[2] = {"Активизировать", "Заблокировать"};
const char* const kEnglishOperationWords[2] = {"As operation", "As macrooperator"};
const char* const kRussianOperationWords[2] = {"Как оператор", "Как макрооператор"};

} // namespace

TLanguageChoice<TAlgorithmMessages::Set> TAlgorithmMessages::MakeChoice() {
    static const TMessageTexts<kCount> english(kEnglish);
    static const TMessageTexts<kCount> russian(kRussian);
    static const TMessageTexts<2> englishEnable(kEnglishEnableDisable);
    static const TMessageTexts<2> russianEnable(kRussianEnableDisable);
    static const TMessageTexts<2> englishWords(kEnglishOperationWords);
    static const TMessageTexts<2> russianWords(kRussianOperationWords);
    return {{&english, &englishEnable, &englishWords}, {&russian, &russianEnable, &russianWords}};
}

TAlgorithmMessages::TAlgorithmMessages() = default;

const std::string& TAlgorithmMessages::Messages(int index) const { return choice_.Current().messages->At(index); }
const std::string& TAlgorithmMessages::EnableDisable(int index) const { return choice_.Current().enableDisable->At(index); }
const std::string& TAlgorithmMessages::OperationWords(int index) const { return choice_.Current().operationWords->At(index); }

} // namespace zk

