/*
 * Ties a programmer model to its pseudo-terminal host for one object's lifetime; a failed start
 * fails the test without ending it.
 */
#include "tests/support/served_programmer.h"

#include <gtest/gtest.h>

// Members initialise in declaration order, so host gets symlinkPath before it is moved from.
CServedProgrammer::CServedProgrammer(SSimConfig config, std::string symlinkPath,
                                     ExchangeHook onExchange, bool paced)
    : model(std::move(config)), host(model, SPtyHostOptions{paced, symlinkPath}),
      m_symlinkPath(std::move(symlinkPath))
{
    model.onExchange = std::move(onExchange);
    std::string error;
    EXPECT_TRUE(host.Start(&error)) << error;
}

CServedProgrammer::~CServedProgrammer()
{
    host.Stop();
}

std::string CServedProgrammer::Port() const
{
    return m_symlinkPath.empty() ? host.SlavePath() : m_symlinkPath;
}
