// Placeholder: the socket side of the model lands with the socket road.
#include "sim/programmer_model.h"

bool CProgrammerModel::OnSocketCommand(std::uint8_t) { return false; }
