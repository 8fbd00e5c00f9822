// Reading the current remote directory again after a change on the server.
#pragma once

// Re-reads the current directory when the server is near or the user
// agrees; puts the cursor on name when one is given.
void reread_after_change(const char* name);
