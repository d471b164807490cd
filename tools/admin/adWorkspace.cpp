// Workspace creation (filled in with the schema).
