#include "common/SystemErrorText.h"

#include "common/FileRead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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

// An error of another category than the system's reads as that category gives it: its number
// is no system error number.
TEST(SystemErrorText, AnErrorOfAnotherCategoryKeepsItsOwnText) {
    const std::error_code tooLarge = make_error_code(TInputFileError::TooLarge);
    ASSERT_EQ(tooLarge.value(), ENOENT);
    for (const char language : {'E', 'R'}) {
        EXPECT_EQ(SystemErrorText(tooLarge, language), tooLarge.message()) << language;
        EXPECT_EQ(SystemErrorText(std::error_code(EACCES, std::generic_category()), language),
                  SystemErrorText(EACCES, language));
        EXPECT_EQ(SystemErrorText(std::error_code(EACCES, std::system_category()), language),
                  SystemErrorText(EACCES, language));
    }
}

} // namespace
} // namespace zk
