#pragma once
// Why a port would not open, in words a user can act on.

#include <string>

#include "serial/com_port.h"

std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure);
