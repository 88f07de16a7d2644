#pragma once

// The main window's menu items and tool buttons with their English and Russian texts (the
// caption of a menu item, the hint of a tool button). An item whose two texts are equal
// keeps its form caption in both languages.
#define ZK_ALGORITHM_COMPONENTS(X) \
    X(FileMenu, "File", "Файл") \
    X(NewMenu, "New", "Новый") \
    X(OpenMenu, "Open", "Открыть") \
    X(ReopenMenu, "Reopen", "Reopen") \
    X(SaveMenu, "Save", "Сохранить") \
    X(SaveAsMenu, "Save As...", "Сохранить как...") \
    X(SaveAllMenu, "Save all", "Сохранить все") \
    X(CloseMenu, "Close", "Закрыть") \
    X(CloseProjectMenu, "Close Project", "Закрыть проект") \
    X(PrintMenu, "Print", "Печать") \
    X(ToPrinterMenu, "to the Printer...", "на принтер...") \
    X(ToMetafileMenu, "to the Metafile...", "в метафайл...") \
    X(GenerateChipMenu, "Generate Chip", "Generate Chip") \
    X(GenerateHelpMenu, "Generate Help", "Generate Help") \
    X(ExitMenu, "Exit", "Выход") \
    X(EditMenu, "Edit", "Редактировать") \
    X(CutMenu, "Cut", "Вырезать") \
    X(CopyMenu, "Copy", "Копировать") \
    X(PasteMenu, "Paste", "Вставить") \
    X(DeleteSelectedMenu, "Delete", "Удалить") \
    X(UndoMenu, "Undo", "Откат") \
    X(SelectAllMenu, "Select All", "Выделить всё") \
    X(RecombinationMenu, "Recombination", "Recombination") \
    X(ViewMenu, "View", "Отображение") \
    X(ToggleAlgorithmDataMenu, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных") \
    X(TemplatesMenu, "Templates...", "Шаблоны...") \
    X(SearchMenu, "Search", "Поиск") \
    X(FindMenu, "Find...", "Найти...") \
    X(SearchAgainMenu, "Search Again", "Найти следующий") \
    X(ObjectMenu, "Object", "Объект") \
    X(TextMenu, "Text", "Текст") \
    X(VertexMenu, "Vertex", "Вершина") \
    X(FieldMenu, "Field", "Поле") \
    X(LabelMenu, "Label", "Метка") \
    X(ConditionMenu, "Condition", "Условие") \
    X(JMPVectorMenu, "JMP Vector", "Вектор б/у перехода") \
    X(SetterMenu, "Setter", "Настройщик...") \
    X(EnableDisableMenu, "Enable/Disable", "Активация/Дезактивация") \
    X(AsOperatorAsMacroMenu, "AsOperator/AsMacro", "AsOperator/AsMacro") \
    X(LongBranchMenu, "Long branch", "Длинный переход") \
    X(MirrorMenu, "Mirror", "Отразить") \
    X(InterruptVectorsMenu, "Interrupt vectors", "Вектора прерываний") \
    X(RunMenu, "Run", "Запуск") \
    X(CompileMenu, "Compile", "Компилировать") \
    X(RunwithSimulatorMenu, "Run with Simulator", "Запуск с симулятором") \
    X(RunWithMonitorChipMenu, "Run on-chip debug", "Запуск с монитором кристалла") \
    X(RunwithChipMenu, "Run with Chip", "Запуск с кристаллом") \
    X(ResetChipMenu, "Reset Chip", "Сброс кристалла") \
    X(StopPointsMenu, "Stop Points", "Точки останова") \
    X(AddDeleteStopPointMenu, "Add/Delete", "Добавить/Удалить") \
    X(DeleteAllStopPointsMenu, "Delete All", "Удалить все") \
    X(OptionsMenu, "Options", "Опции") \
    X(EnviromentOptionsMenu, "Enviroment Options...", "Опции среды...") \
    X(ProjectOptionsMenu, "Project Options...", "Опции проекта...") \
    X(UnInstallMenu, "UnInstall...", "Деинсталляция...") \
    X(HelpGroupMenu, "?", "?") \
    X(HelpMenu, "Help", "Help") \
    X(AboutMenu, "About...", "About...") \
    X(DebugMenu, "Debug", "Отладчик") \
    X(CloseDebugMenu, "Close", "Закрыть") \
    X(RunDebug_Menu, "Run", "Исполнение") \
    X(ResetDebugMenu, "Reset", "Сброс") \
    X(RunDebugMenu, "Run", "Старт") \
    X(StopDebugMenu, "Stop", "Стоп") \
    X(TraceIntoDebugMenu, "Trace Into", "Шаг со входом в п/п") \
    X(TraceOverDebugMenu, "Trace Over", "Шаг без входа в п/п") \
    X(TraceOutDebugMenu, "Trace Out", "Выйти из п/п") \
    X(DebugStopPointsMenu, "Stoppoints", "Точки останова") \
    X(DebugAddDeleteBreakPointsMenu, "Add/Delete", "Добавить/Удалить") \
    X(DebugDeleteAllBreakPointsMenu, "Delete All", "Удалить все") \
    X(DebugViewMenu, "View", "Открыть") \
    X(DebugIORegistersMenu, "I/O Registers", "Регистры ввода-вывода") \
    X(DebugEEPROMMenu, "EEPROM", "EEPROM") \
    X(DebugSRAMMenu, "SRAM", "SRAM") \
    X(DebugProgramMenu, "Program", "Программа") \
    X(DebugTimersMenu, "Timers", "Таймеры") \
    X(DebugInterruptsMenu, "Interrupts", "Прерывания") \
    X(DebugToggleAlgorithmDataMenu, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных") \
    X(ClosePagePopUpMenu, "Close Page", "Закрыть страницу") \
    X(ToggleAlgorithmDataPopupMenu, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных") \
    X(EnviromentOptionsPopUpmenu, "Enviroment Options...", "Опции среды...") \
    X(ProjectOptionsPopUpMenu, "Project Options...", "Опции проекта...") \
    X(OpenToolButton, "Open File", "Открыть файл") \
    X(SaveToolButton, "Save File", "Сохранить файл") \
    X(SaveAllToolButton, "Save All Files", "Сохранить все файлы") \
    X(ToggleAlgorithmDataToolButton, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных") \
    X(TextObjToolButton, "Object \"Text\"", "Объект \"Текст\"") \
    X(VertexObjToolButton, "Object \"Vertex\"", "Объект \"Вершина\"") \
    X(FieldObjToolButton, "Object \"Field\"", "Объект \"Поле\"") \
    X(LabelObjToolButton, "Object \"Label\"", "Объект \"Метка\"") \
    X(ConditionObjToolButton, "Object \"Condition\"", "Объект \"Условие\"") \
    X(JmpVectorObjToolButton, "Object \"JMP Vector\"", "Объект \"Вектор б/у перехода\"") \
    X(SetterObjToolButton, "Object \"Setter Control Register\"", "Объект \"Настройщик управляющих регистров\"") \
    X(UndoToolButton, "Undo", "Откат") \
    X(CompileToolButton, "Compile...", "Компилировать") \
    X(RunWithSimulatorToolButton, "Run with Simulator", "Запуск с симулятором") \
    X(RunWithChipToolButton, "Run with Chip", "Запуск с кристаллом") \
    X(RunWithMonitorChipToolButton, "Run on-chip debug", "Запуск с монитором кристалла") \
    X(ResetDebugToolButton, "Reset", "Сброс") \
    X(RunDebugToolButton, "Run", "Пуск") \
    X(StopDebugToolButton, "Stop", "Стоп") \
    X(TraceIntoDebugToolButton, "Trace Into", "Шаг со входом в п/п") \
    X(TraceOverDebugToolButton, "Step Over", "Шаг без входа в п/п") \
    X(TraceOutDebugToolButton, "Trace Out", "Выход из п/п") \
    X(CloseDebugToolButton, "Close Simulator", "Закрыть симулятор") \
    X(ToggleAlgorithmDataDebugToolButton, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных")

#include <cstddef>
#include <string_view>

namespace zk {

enum class TComponent : int {
#define ZK_COMPONENT_ENUM(name, english, russian) name,
    ZK_ALGORITHM_COMPONENTS(ZK_COMPONENT_ENUM)
#undef ZK_COMPONENT_ENUM
    Count
};

inline constexpr int kComponentCount = static_cast<int>(TComponent::Count);

// A tool button's text is its hint; a menu item's is its caption.
constexpr bool IsToolButton(TComponent component) {
    constexpr std::string_view kNames[] = {
#define ZK_COMPONENT_NAME(name, english, russian) #name,
        ZK_ALGORITHM_COMPONENTS(ZK_COMPONENT_NAME)
#undef ZK_COMPONENT_NAME
    };
    return kNames[static_cast<size_t>(component)].ends_with("ToolButton");
}

} // namespace zk
