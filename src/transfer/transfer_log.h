// The transfer log's date stamp; log_transfer itself is in file_transfer.h.
#pragma once
#include <ctime>
#include <string>

// "dd/mm/yy hh:mm" of a local time.
std::string transfer_date_stamp(const std::tm& local);
