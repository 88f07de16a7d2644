#pragma once
#include "Search.h"
#include "Views.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

class TPObj;

// What the algorithm editor asks of the controller, beside what it asks of the paint box.
class IEditorHost : public IViewHost {
public:
    // The controller's mode (0 editing, 1 simulating, 2 on-chip debugging, 3 placing a
    // pasted fragment); the editor switches between 0 and 3 only.
    virtual uint8_t Mode() const = 0;
    virtual void SetMode(uint8_t mode) = 0;
    // False while the data table is shown instead.
    virtual bool AlgorithmViewShown() const = 0;
    // The page was changed (menus and captions follow).
    virtual void Changed() = 0;
    // An error box with OK.
    virtual void ShowError(const std::string& text) = 0;
};

// A host without a window: it keeps the mode and shows nothing.
class TNullEditorHost : public IEditorHost {
public:
    uint8_t Mode() const override { return mode_; }
    void SetMode(uint8_t mode) override { mode_ = mode; }
    bool AlgorithmViewShown() const override { return true; }
    void Scrolled() override {}
    void Invalidate() override {}
    void InvalidateCaret() override {}
    void SetCursorShape(TCursorShape) override {}
    void ShowHint(const std::string&) override {}
    void Changed() override {}
    void ShowError(const std::string&) override {}

private:
    uint8_t mode_ = 0;
};

// The setter dialog as the editor uses it.
class ISetterDialog {
public:
    virtual ~ISetterDialog() = default;
    // A new setter; false when cancelled.
    virtual bool NewSetter(uint16_t& page, std::vector<uint8_t>& data) = 0;
    virtual bool IsPageAvailable(uint16_t page) = 0;
    // Edits an existing setter; false when cancelled.
    virtual bool EditSetter(uint16_t& page, std::vector<uint8_t>& data) = 0;
    virtual std::string Caption(uint16_t page) = 0;
    // The hint of the setter object under the walker, which may correct its stored record
    // (an old page number, a choice beyond the chip's lists) as the compile does.
    virtual std::string SummaryText(TPObj& object) = 0;
};

// A host without setter pages (the editor alone): setter commands are refused, titles are empty.
class TNullSetterDialog final : public ISetterDialog {
public:
    bool NewSetter(uint16_t&, std::vector<uint8_t>&) override { return false; }
    bool IsPageAvailable(uint16_t) override { return false; }
    bool EditSetter(uint16_t&, std::vector<uint8_t>&) override { return false; }
    std::string Caption(uint16_t) override { return {}; }
    std::string SummaryText(TPObj&) override { return {}; }
};

// Whether a chip is selected, asked before a setter is inserted.
class IChipCheck {
public:
    virtual ~IChipCheck() = default;
    virtual bool CheckChipDefined() = 0;
};

class TNullChipCheck final : public IChipCheck {
public:
    bool CheckChipDefined() override { return false; }
};

class TNullObjectSearch final : public IObjectSearch {
public:
    std::optional<TSearchPlace> Find(std::span<const uint8_t>, const TSearchPlace&) override { return std::nullopt; }
    std::optional<TSearchPlace> SearchAgain(std::span<const uint8_t>, const TSearchPlace&) override {
        return std::nullopt;
    }
};

} // namespace zk
