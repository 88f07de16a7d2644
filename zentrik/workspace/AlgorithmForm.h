#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zk {

class IUi;
class TAlgorithmTools;
class TEObj;
class TIniFile;

// Everything that depends on the processor family, in slot order. The workspace reaches
// the compiler, the simulator, the programmer and the monitor only through these.
class IFamilyOperations {
public:
    virtual ~IFamilyOperations() = default;
    virtual void SetLanguage(char letter) = 0;
    virtual void ResetChip() = 0;
    virtual void RunSimulator() = 0;
    virtual void StopSimulator() = 0;
    virtual void TraceIntoSimulator() = 0;
    virtual void TraceOverSimulator() = 0;
    virtual void TraceOutSimulator() = 0;
    virtual void GenerateChipFile() = 0;
    virtual void SaveProjectIni(TIniFile& ini) = 0;
    virtual void LoadProjectIni(const TIniFile& ini) = 0;
    virtual void ConvertObject(TEObj& object) = 0;
    virtual void ExecuteCompiler() = 0;
    virtual void ResetSimulator() = 0;
    virtual bool CanRunWithChip() = 0;
    virtual bool CanRunWithMonitorChip() = 0;
    virtual std::string GetCompileReport() = 0;
    virtual void OpenSimulator() = 0;
    virtual void CloseSimulator() = 0;
    virtual bool OpenProgrammer() = 0;
    virtual void OpenMonitorChip() = 0;
    virtual bool SelectChipType() = 0;
    virtual void SetChipName(const std::string& name) = 0;
    virtual std::string GetChipName() = 0;
    virtual std::string GetProgramTitle() = 0;
    virtual void NewProject() = 0;
    virtual bool CheckChipDefined() = 0;
    virtual bool CanTraceOver() = 0;
};

// Raised by an operation the family cannot carry out after it has said so, to end the
// command that called it without a further message.
struct EAbsentOperation {};

// The answers of a window that knows no processor family: a plain box naming the operation,
// or a neutral result. Operations a command builds on (compile, open the simulator or the
// programmer) end that command after their box, so that nothing reports a success.
class TAlgorithmForm : public IFamilyOperations {
public:
    TAlgorithmForm(IUi& ui, TAlgorithmTools& tools) : ui_(ui), tools_(tools) {}

    char Language() const { return language_; }
    // A window whose captions follow the language (the search and environment options
    // dialogs): called at every switch.
    void FollowLanguage(std::function<void(char)> follower) { followers_.push_back(std::move(follower)); }

    // Stores the letter ('E' or 'R') and switches the captions and the message tables.
    void SetLanguage(char letter) override;
    void ResetChip() override { Absent("Reset Chip"); }
    void RunSimulator() override { Absent("RunSimulator"); }
    void StopSimulator() override { Absent("StopSimulator"); }
    void TraceIntoSimulator() override { Absent("TraceIntoSimulator"); }
    void TraceOverSimulator() override { Absent("TraceOverSimulator"); }
    void TraceOutSimulator() override { Absent("TraceOutSimulator"); }
    void GenerateChipFile() override { Absent("GenerateChipFile"); }
    void SaveProjectIni(TIniFile&) override {}
    void LoadProjectIni(const TIniFile&) override {}
    void ConvertObject(TEObj&) override {}
    void ExecuteCompiler() override;
    void ResetSimulator() override { Absent("ResetSimulator"); }
    bool CanRunWithChip() override { return false; }
    bool CanRunWithMonitorChip() override { return false; }
    std::string GetCompileReport() override = 0;
    void OpenSimulator() override;
    void CloseSimulator() override;
    bool OpenProgrammer() override;
    void OpenMonitorChip() override { Absent("OpenMonitorChip"); }
    bool SelectChipType() override;
    void SetChipName(const std::string&) override { Absent("SetChipName"); }
    std::string GetChipName() override;
    std::string GetProgramTitle() override { return "Zentrik"; }
    void NewProject() override { Absent("NewProject"); }
    bool CheckChipDefined() override;
    bool CanTraceOver() override { return false; }

protected:
    // The box "Absent \"Name\"".
    void Absent(const std::string& name);
    IUi& ui_;
    TAlgorithmTools& tools_;

private:
    char language_ = 'E';
    std::vector<std::function<void(char)>> followers_;
};

} // namespace zk
