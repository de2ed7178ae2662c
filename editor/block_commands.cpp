#include "editor/commands.h"

// Not built yet: the line and block keys do nothing.
void mark_block_start() {}
void mark_block_end() {}
void insert_line() {}
void delete_line() {}
void move_block() {}
void copy_block() {}
void delete_block() {}
void new_document() {}
