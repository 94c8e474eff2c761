// The window's application object is added by the window work.
