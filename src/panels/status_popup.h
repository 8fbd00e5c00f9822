// A small framed box for messages about work in progress; returns at once.
#pragma once

void status_popup(const char* format, ...) __attribute__((format(printf, 1, 2)));
