// Why a name from a server may not become a local file name, in words.
#pragma once
#include <string>
#include <string_view>

// Empty when name may name a local file (see local_name_fault); otherwise
// the reason, as the end of a batch names it.
std::string local_name_refusal(std::string_view name);
