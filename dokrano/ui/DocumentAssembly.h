#pragma once
#include "dokrano/DocumentItem.h"

#include <QString>
#include <QStringList>

class QTextDocument;

namespace zk::dokrano {

// What an assembly reports while it runs.
class IAssemblyProgress {
public:
    virtual ~IAssemblyProgress() = default;
    // The assembly takes Steps steps.
    virtual void Start(int steps) = 0;
    // A stage begins.
    virtual void Stage(const QString& text) = 0;
    // One step on the item with the numbered title Heading.
    virtual void Step(const QString& heading) = 0;
};

inline const QString BodiesStage = QStringLiteral("Создание ДК...");
inline const QString ContentsStage = QStringLiteral("Создание содержания...");

// The document's name in the title: File without its folder and extension.
QString AssembledName(const QString& file);

// The first line of the finished document.
QString AssembledTitle(const QString& name);

// The message for an item whose body does not load whole, given its numbered title.
QString LoadFailure(const QString& heading);

// Replaces Target with the finished specification of Tree: the title (centred), three blank
// lines, "Содержание", a blank line, the contents lines in tree order, three blank lines, then
// for each item in tree order its numbered heading, a blank line, its body (one empty line when
// it has none) and a blank line. Each body is read from its RTF on its own and set in as a
// whole, pictures and the format of its first paragraph included; a body that does not load
// whole goes in as far as it was read. Target is to be printed on A4 with the print margins,
// in Times New Roman 12 where the text names no font. Gives the LoadFailure of each body that
// did not load whole, in tree order.
QStringList AssembleDocument(const TDocumentTree& tree, const QString& name, QTextDocument& target,
                             IAssemblyProgress* progress = nullptr);

} // namespace zk::dokrano
