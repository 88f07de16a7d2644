#include "common/SystemErrorText.h"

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

} // namespace
} // namespace zk
