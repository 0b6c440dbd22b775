# Dialog templates 200 and 300.
