// Test back-end selection (filled in with the database layer).
