#pragma once
// A test with a temporary folder of its own, removed after the test, and
// files made in it by their path below it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/qb-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Root = templ;
    }
    void TearDown() override { std::filesystem::remove_all(Root); }

    void Make(const std::string& relative, const std::string& bytes = "x") {
        const std::filesystem::path path = std::filesystem::path(Root) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << bytes;
    }

    std::string Root;
};
