"""The exit statuses every command ends with."""

OK, FAULTS, UNREADABLE = 0, 1, 2
