import { render } from 'preact';
import { connectBridge } from './bridge/connect';
import { App } from './shell/App';
import './shell/theme.css';

connectBridge();
render(<App />, document.getElementById('app')!);
