// The string pool: long-lived texts, never freed one by one.
#pragma once

const char* pool_strdup(const char* text);
