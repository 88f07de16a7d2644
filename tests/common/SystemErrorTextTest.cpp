#include "common/SystemErrorText.h"

#include "common/FileRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>
#include <set>

namespace zk {
namespace {

// The errors a user meets opening a device or a file speak the interface's language;
// the rest stay as the system gives them.
TEST(SystemErrorText, TheErrorsAUserMeetsHaveRussianTexts) {
    const struct {
        int Error;
        char Language;
        const char* Text;
    } cases[] = {
        {ENOENT, 'R', "Нет такого файла или каталога"},
        {ENODEV, 'R', "Нет такого устройства"},
        {EACCES, 'R', "Отказано в доступе"},
        {EPERM, 'R', "Операция не позволена"},
        {ENOTTY, 'R', "Неприемлемый ioctl для устройства"},
        {EBUSY, 'R', "Устройство или ресурс заняты"},
        {EACCES, 'E', "Permission denied"},
        {ENOENT, 'E', "No such file or directory"},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemErrorText(c.Error, c.Language), c.Text) << c.Error << c.Language;
    EXPECT_EQ(SystemErrorText(EIO, 'R'), std::strerror(EIO));
}

// An input file refused for what it is says why in the language too; its number is no system
// error number. Every refusal has a Russian text of its own.
TEST(SystemErrorText, AnInputFileRefusalSpeaksTheLanguage) {
    const std::error_code tooLarge = make_error_code(TInputFileError::TooLarge);
    ASSERT_EQ(tooLarge.value(), ENOENT);
    EXPECT_EQ(SystemErrorText(tooLarge, 'E'), "larger than 64 MiB");
    EXPECT_EQ(SystemErrorText(tooLarge, 'R'), "больше 64 МиБ");
    std::set<std::string> russian;
    for (const TInputFileError error : {TInputFileError::NotRegular, TInputFileError::TooLarge, TInputFileError::Replaced,
                                        TInputFileError::Twice, TInputFileError::Written, TInputFileError::Unread}) {
        const std::error_code code = make_error_code(error);
        EXPECT_EQ(SystemErrorText(code, 'E'), code.message());
        const std::string text = SystemErrorText(code, 'R');
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
            << text;
        russian.insert(text);
    }
    EXPECT_EQ(russian.size(), 6u);
    for (const char language : {'E', 'R'}) {
        EXPECT_EQ(SystemErrorText(std::error_code(EACCES, std::generic_category()), language),
                  SystemErrorText(EACCES, language));
        EXPECT_EQ(SystemErrorText(std::error_code(EACCES, std::system_category()), language),
                  SystemErrorText(EACCES, language));
    }
    EXPECT_EQ(SystemErrorText(std::make_error_code(std::future_errc::no_state), 'R'),
              std::make_error_code(std::future_errc::no_state).message());
}

} // namespace
} // namespace zk
