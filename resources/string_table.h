#pragma once
// The string resources, by number.

// The text of string `id`; an empty text for a number the table does not hold.
const char* LoadResourceString(int id);
