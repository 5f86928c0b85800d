#pragma once
// A programmer model served on a pseudo-terminal for the length of one test, for running
// korvel-update against it as a user would.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "image/firmware_image.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "tests/support/cli_run.h"

class CliEndToEndTest : public testing::Test {
protected:
    void Serve(SSimConfig config)
    {
        config.responseKey = BootloaderResponseKey();
        m_model = std::make_unique<CProgrammerModel>(config);
        m_host = std::make_unique<CPtyHost>(*m_model);
        std::string error;
        ASSERT_TRUE(m_host->Start(&error)) << error;
    }
    void TearDown() override
    {
        if (m_host)
            m_host->Stop();
    }
    const std::string& Port() const { return m_host->SlavePath(); }

    std::unique_ptr<CProgrammerModel> m_model;
    std::unique_ptr<CPtyHost> m_host;
    CTempDir m_dir;
};
