return {
	about = "Alert dialogs with up to three buttons, answered through a callback.",
	functions = {
		showDialog = { '(title: string = "", message: string = "", positive: string = nil, neutral: string = nil, negative: string = nil, cancelable: boolean = false, callback: function = nil) -> nothing', "queues a dialog with a button for each label given (and Cancel when cancelable); callback(result) gets a DIALOG_RESULT_ constant when it is answered. Without a display it stays unanswered, with a log line" },
	},
	values = {
		{ "Answers (passed to the `showDialog` callback)", { "DIALOG_RESULT_POSITIVE", "the positive button" }, { "DIALOG_RESULT_NEUTRAL", "the neutral button" },
			{ "DIALOG_RESULT_NEGATIVE", "the negative button" }, { "DIALOG_RESULT_CANCEL", "Cancel" } },
	},
}
