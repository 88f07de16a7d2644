// The folders that tests are told at compile time (tests/CMakeLists.txt): each program defines
// the values of its own. The same list in every build, so that the precompiled header and the
// objects made with it are alike in the sanitizer build and the main one.
#pragma once
extern "C" const char zk_test_folder_DOKRANO_BINARY[];
extern "C" const char zk_test_folder_QORVIK_BINARY[];
extern "C" const char zk_test_folder_ZK_DATA_BINARY_DIR[];
extern "C" const char zk_test_folder_ZK_DATA_SOURCE_DIR[];
extern "C" const char zk_test_folder_ZK_PPDEV_SHIM[];
extern "C" const char zk_test_folder_ZK_TEST_BINARY_DIR[];
extern "C" const char zk_test_folder_ZK_TEST_SOURCE_DIR[];
extern "C" const char zk_test_folder_ZK_TOOLS_BINARY_DIR[];
